#pragma once

#include <string>
#include <unordered_map>

namespace config {

class TableBase;

// The loaded tables by their registered names ("pet.TbPet"), offered to the resolve step.
using TableNameMap = std::unordered_map<std::string, const TableBase*>;

class TableBase {
 public:
  virtual ~TableBase() = default;
  // Lets rows link to rows of other tables once every table is loaded.
  virtual void Resolve(const TableNameMap& tables) = 0;
};

}  // namespace config
