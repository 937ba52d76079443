#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/config/table_base.h"
#include "client/config/table_error.h"
#include "client/config/table_reader.h"

namespace config {

// A table of rows keyed by their Id: a row count, then the rows back to back. Rows are
// read whole before they are indexed, so a broken file never leaves a half-built table.
template <typename Row>
class DataTable : public TableBase {
 public:
  using RowType = Row;

  DataTable(TableReader& reader, std::string name) : name_(std::move(name)) {
    const std::uint32_t count = reader.ReadCompactUint();
    dataList_.reserve(reader.ReservationFor(count));
    for (std::uint32_t i = 0; i < count; ++i) dataList_.emplace_back(reader);
    dataMap_.reserve(dataList_.size());
    for (const Row& row : dataList_) {
      if (!dataMap_.emplace(row.Id(), &row).second) {
        reader.Fail("two rows with Id " + std::to_string(row.Id()));
      }
    }
  }

  DataTable(const DataTable&) = delete;
  DataTable& operator=(const DataTable&) = delete;

  const std::unordered_map<std::int32_t, const Row*>& DataMap() const { return dataMap_; }
  const std::vector<Row>& DataList() const { return dataList_; }

  const Row& Get(std::int32_t key) const {
    auto it = dataMap_.find(key);
    if (it == dataMap_.end()) throw KeyNotFoundError(name_, key);
    return *it->second;
  }

  const Row* GetOrDefault(std::int32_t key) const {
    auto it = dataMap_.find(key);
    return it == dataMap_.end() ? nullptr : it->second;
  }

  const Row& operator[](std::int32_t key) const { return Get(key); }

  const std::string& name() const { return name_; }

  void Resolve(const TableNameMap& tables) override {
    for (Row& row : dataList_) row.Resolve(tables);
  }

 private:
  std::string name_;
  std::vector<Row> dataList_;
  std::unordered_map<std::int32_t, const Row*> dataMap_;
};

}  // namespace config
