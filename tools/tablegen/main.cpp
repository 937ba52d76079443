// pawarena-tables: turns the table sources into binary table files and the cfg row types,
// and prints a binary table as JSON for people checking data.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "client/config/table_error.h"
#include "tools/tablegen/code_generator.h"
#include "tools/tablegen/source_error.h"
#include "tools/tablegen/table_codec.h"
#include "tools/tablegen/table_schema.h"

namespace tablegen {
// Without extern a const pointer at namespace scope would be local to this source file and need
// its value here.
extern const char* const kBuiltInSchema;  // the schema this tool was built with
}

namespace {

namespace fs = std::filesystem;

// Binary mode matters because Dump reads table files through this too: no line ending is
// translated, and the string holds zero bytes like any others.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw tablegen::SourceError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An empty path means that no schema was named, which dump allows; gen and build require the
// option. The second argument to Parse is the label that its error messages start with.
tablegen::Schema LoadSchema(const std::string& path) {
  if (path.empty()) return tablegen::Schema::Parse(tablegen::kBuiltInSchema, "the built-in schema");
  return tablegen::Schema::Parse(ReadText(path), path);
}

// Leaves a file with the same bytes alone, so its timestamp does not set off later build steps. A
// file that is missing or cannot be opened counts as changed.
void WriteIfChanged(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  {
    // The block closes this reader before the rename, since Windows may refuse to replace a file
    // that is still open.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (old == bytes) return;
    }
  }
  fs::create_directories(path.parent_path());
  const fs::path temporary = path.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings out errors in bytes that were still buffered; otherwise a
    // short file could be renamed over the good one.
    if (!out.flush()) throw tablegen::SourceError("cannot write " + temporary.string());
  }
  // The old table stays in place until here, so a failed write does not damage it.
  fs::rename(temporary, path);
}

// With the default extension, a table whose file is pet_tbpet is read from pet_tbpet.json and
// written to pet_tbpet.bytes. Tables go in schema order and the first error ends the run; those
// already written stay.
void Build(const std::string& schemaPath, const std::string& sourceDir, const std::string& outDir,
           const std::string& extension) {
  const tablegen::Schema schema = LoadSchema(schemaPath);
  for (const tablegen::TableSchema& table : schema.tables) {
    const fs::path source = fs::path(sourceDir) / (table.file + ".json");
    // The false makes the parser return a discarded value instead of throwing, so that the error
    // can name the source file.
    nlohmann::json rows = nlohmann::json::parse(ReadText(source), nullptr, false);
    if (rows.is_discarded()) throw tablegen::SourceError(source.string() + ": not valid JSON");
    // EncodeTable finishes before WriteIfChanged starts, so a bad row leaves this table's old file
    // untouched.
    WriteIfChanged(fs::path(outDir) / (table.file + extension), tablegen::EncodeTable(table, rows, source.string()));
  }
}

void Dump(const std::string& file, const std::string& tableName, const std::string& schemaPath) {
  const tablegen::Schema schema = LoadSchema(schemaPath);
  const tablegen::TableSchema* table = schema.Find(tableName);
  if (!table) throw tablegen::SourceError("no table named " + tableName + " in the schema");
  const std::string text = ReadText(file);
  // A view into text, not a copy: text must outlive the decoding.
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  // The whole table is decoded before the first row is printed, so a broken file gives an error
  // and no partial output.
  nlohmann::ordered_json rows = tablegen::DecodeTable(*table, {data, text.size()}, file);
  for (const auto& row : rows) {
    // Indent -1 keeps each row on one line. The replace handler puts U+FFFD for invalid UTF-8,
    // where the default would throw in the middle of the output.
    std::cout << row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Builds and inspects the game's binary tables"};
  app.require_subcommand(1);

  // The subcommands share these variables, which works because exactly one of them runs. The value
  // given to extension is the default that --ext shows.
  std::string schema, outDir, sourceDir, extension = ".bytes", file, table;
  auto* gen = app.add_subcommand("gen", "generate the C++ row and table types");
  gen->add_option("--schema", schema, "schema file")->required();
  gen->add_option("--out", outDir, "folder that receives cfg/")->required();

  auto* build = app.add_subcommand("build", "convert the JSON table sources into binary tables");
  build->add_option("--schema", schema, "schema file")->required();
  build->add_option("--sources", sourceDir, "folder of the JSON sources")->required();
  build->add_option("--out", outDir, "folder that receives the table files")->required();
  build->add_option("--ext", extension, "extension of the table files")->capture_default_str();

  auto* dump = app.add_subcommand("dump", "print a binary table's rows as JSON, one object a line");
  dump->add_option("file", file, "binary table file")->required();
  dump->add_option("--table", table, "table type, e.g. TbPet")->required();
  dump->add_option("--schema", schema, "schema file (default: the one built in)");

  // On a bad command line or --help this macro prints the message and returns from main with
  // CLI11's exit code, so nothing below runs.
  CLI11_PARSE(app, argc, argv);
  try {
    if (*gen) {
      // The generator gets the schema's file name without its folder, so it cannot depend on where
      // the schema lies.
      tablegen::WriteFiles(tablegen::GenerateCode(LoadSchema(schema), fs::path(schema).filename().string()), outDir);
    } else if (*build) {
      Build(schema, sourceDir, outDir, extension);
    } else if (*dump) {
      Dump(file, table, schema);
    }
  } catch (const std::exception& e) {
    // Source and filesystem errors end up here, as one line and exit code 1.
    std::cerr << "pawarena-tables: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
