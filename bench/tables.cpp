// Loading the game's tables: the seven shipped files from memory, a synthetic TbPetAttr of
// 100,000 rows, and libprotobuf parsing the same rows as its peer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

#include "bench/tables_peer.pb.h"
#include "cfg/tables.h"
#include "client/config/load_table.h"
#include "tools/tablegen/table_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Measures table loading and compares its speed with libprotobuf on equal content. MakeRow derives
// each row from its index, and two encoders turn the same rows into the table format and into a
// protobuf message. Inputs are built once and kept in function statics, outside the timed loops.
// FiguresReporter collects the seconds per iteration as runs are reported and prints the summary
// at the end.
constexpr int kRows = 100000;

const std::map<std::string, Bytes>& ShippedFiles() {
  static const std::map<std::string, Bytes> files = [] {
    std::map<std::string, Bytes> read;
    for (const std::string& name : cfg::Tables::FileNames()) {
      std::ifstream in(std::filesystem::path(PAWARENA_CONFIGS_DIR) / (name + ".bytes"), std::ios::binary);
      // A missing file ends the whole program with status 1, since a load of fewer tables would
      // give a misleading time.
      if (!in) {
        std::cerr << "bench_tables: build the table files first (missing " << name << ")\n";
        std::exit(1);
      }
      read[name] = Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return read;
  }();
  return files;
}

// Neutral form of a row, so that both encoders write the same values and differ in format alone.
struct SyntheticRow {
  std::int32_t id, level, exp, trigger, trigby;
  std::string name, dese;
  std::vector<std::vector<std::int32_t>> affArgs;
  std::vector<std::int32_t> affTarget;
};

SyntheticRow MakeRow(int i) {
  SyntheticRow row;
  // Three consecutive rows share a group and differ in the last digit: rows 0, 1 and 2 get 10001,
  // 10002 and 10003, row 3 gets 10011. Ids are therefore unique.
  row.id = (1000 + i / 3) * 10 + i % 3 + 1;
  row.level = i % 3 + 1;
  // Points at the following level and wraps: 1 gives 2, 2 gives 3, 3 gives 1.
  row.exp = row.level == 3 ? 1 : row.level + 1;
  row.trigger = i % 11 + 1;
  row.trigby = i % 4;
  row.name = "囤粮仓鼠";
  row.dese = "回合结束：每剩余3枚金币，下回合开始时多得1枚（最多" + std::to_string(i % 9) + "枚）。";
  row.affArgs = {{12, 9012 + i % 4, 3, row.level}};
  // Odd rows carry a second, shorter list, so the readers meet nested lists of varying length.
  // affTarget gets one entry per list.
  if (i % 2) row.affArgs.push_back({13, i % 5 + 1});
  for (std::size_t k = 0; k < row.affArgs.size(); ++k) row.affTarget.push_back(i % 17 + 1);
  return row;
}

const Bytes& SyntheticTable() {
  static const Bytes bytes = [] {
    tablegen::TableWriter w;
    // The format has no field tags: the row count comes first, then bare values, with a count
    // before every list. The order of the writes below must therefore match the order in which
    // TbPetAttr reads its fields, with dese last.
    w.WriteCompactUint(kRows);
    for (int i = 0; i < kRows; ++i) {
      const SyntheticRow r = MakeRow(i);
      w.WriteInt(r.id);
      w.WriteString(r.name);
      w.WriteInt(r.level);
      w.WriteInt(r.exp);
      w.WriteInt(r.trigger);
      w.WriteInt(r.trigby);
      w.WriteCompactUint(static_cast<std::uint32_t>(r.affArgs.size()));
      for (const auto& entry : r.affArgs) {
        w.WriteCompactUint(static_cast<std::uint32_t>(entry.size()));
        for (std::int32_t v : entry) w.WriteInt(v);
      }
      w.WriteCompactUint(static_cast<std::uint32_t>(r.affTarget.size()));
      for (std::int32_t v : r.affTarget) w.WriteInt(v);
      w.WriteString(r.dese);
    }
    return w.Take();
  }();
  return bytes;
}

// Sets the same fields from the same rows as SyntheticTable; a field added to one must be added to
// the other or the comparison becomes uneven.
const std::string& SyntheticProtobuf() {
  static const std::string bytes = [] {
    pawarena::bench::PetAttrTable table;
    for (int i = 0; i < kRows; ++i) {
      const SyntheticRow r = MakeRow(i);
      auto* row = table.add_rows();
      row->set_id(r.id);
      row->set_name(r.name);
      row->set_level(r.level);
      row->set_exp(r.exp);
      row->set_trigger(r.trigger);
      row->set_trigby(r.trigby);
      for (const auto& entry : r.affArgs) {
        auto* list = row->add_aff_args();
        for (std::int32_t v : entry) list->add_values(v);
      }
      for (std::int32_t v : r.affTarget) row->add_aff_target(v);
      row->set_dese(r.dese);
    }
    return table.SerializeAsString();
  }();
  return bytes;
}

void BM_ShippedTablesFromMemory(benchmark::State& state) {
  const auto& files = ShippedFiles();
  std::size_t total = 0;
  for (const auto& [name, bytes] : files) total += bytes.size();
  const config::TableLoader loader = [&files](const std::string& name) -> std::optional<Bytes> {
    // Returns a copy of the stored bytes, so the measured load includes copying each requested
    // file in memory but no disk access. A name that was not read throws from at().
    return files.at(name);
  };
  for (auto _ : state) {
    cfg::Tables tables(loader);
    benchmark::DoNotOptimize(&tables);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ShippedTablesFromMemory)->Unit(benchmark::kMicrosecond);

void BM_TableReader_PetAttr100k(benchmark::State& state) {
  const Bytes& bytes = SyntheticTable();
  for (auto _ : state) {
    // Reader and table are built anew for every pass, and the table's destruction falls inside the
    // timing, as the message's does in the protobuf benchmark.
    config::TableReader reader(bytes, "pet_tbpetattr");
    cfg::pet::TbPetAttr table(reader);
    // Guards against a quick but incomplete read passing as a good time.
    if (table.DataList().size() != kRows) state.SkipWithError("wrong row count");
    benchmark::DoNotOptimize(&table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_TableReader_PetAttr100k)->Unit(benchmark::kMillisecond);

void BM_Protobuf_PetAttr100k(benchmark::State& state) {
  const std::string& bytes = SyntheticProtobuf();
  for (auto _ : state) {
    pawarena::bench::PetAttrTable table;
    if (!table.ParseFromString(bytes) || table.rows_size() != kRows) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(&table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_Protobuf_PetAttr100k)->Unit(benchmark::kMillisecond);

// Prints the console table, then the figures the goals are stated in.
class FiguresReporter : public benchmark::ConsoleReporter {
 public:
  // Still prints the usual console rows through the base class, then stores the figures for
  // Finalize.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // A run without iterations, such as a failed one, would divide by zero.
      if (run.iterations == 0) continue;
      // The accumulated time is in seconds whatever unit the benchmark displays. A repeated name
      // keeps its latest run.
      seconds_[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    auto seconds = [this](const std::string& name) {
      auto it = seconds_.find(name);
      // Zero stands for a benchmark that did not run, for example because of a filter, and drops
      // its lines from the summary.
      return it == seconds_.end() ? 0.0 : it->second;
    };
    // These strings must equal the reported names. Registering a benchmark with an argument or a
    // minimum time appends to its name, and the lookup would then find nothing.
    const double shipped = seconds("BM_ShippedTablesFromMemory");
    const double ours = seconds("BM_TableReader_PetAttr100k");
    const double peer = seconds("BM_Protobuf_PetAttr100k");
    if (shipped > 0) std::printf("shipped tables: %.3f ms per load (goal: under 5 ms)\n", shipped * 1e3);
    if (ours > 0 && peer > 0) {
      // Megabytes here are 1,000,000 bytes. The two sizes differ because the encodings do, which
      // is why the goal is stated in rows.
      const double ourMb = static_cast<double>(SyntheticTable().size()) / 1e6;
      const double peerMb = static_cast<double>(SyntheticProtobuf().size()) / 1e6;
      std::printf("table reader: %.1f MB/s, %.0f rows/s (%.2f MB)\n", ourMb / ours, kRows / ours, ourMb);
      std::printf("protobuf:     %.1f MB/s, %.0f rows/s (%.2f MB)\n", peerMb / peer, kRows / peer, peerMb);
      // Both sides have the same row count, so it cancels out: 20 ms for protobuf against 10 ms
      // for the reader gives 2.00.
      std::printf("rows/s ratio, table reader / protobuf: %.2f (goal: at least 1)\n", peer / ours);
    }
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FiguresReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Comes last, after every message is gone, because protobuf must not be used after it.
  google::protobuf::ShutdownProtobufLibrary();
  return 0;
}
