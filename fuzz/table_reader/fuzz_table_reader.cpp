// Arbitrary bytes served as table files: loading either succeeds or throws
// config::TableLoadError. Anything else (a crash, a read past the end, another exception,
// an allocation the input cannot justify) is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cfg/tables.h"
#include "client/config/load_table.h"
#include "client/config/table_error.h"

namespace {

template <typename Table>
void LoadOne(const config::TableLoader& loader, const char* file) {
  try {
    auto table = config::LoadTable<Table>(loader, file);
    for (const auto& row : table->DataList()) {
      if (table->GetOrDefault(row.Id()) == nullptr) __builtin_trap();
      (void)row.ToString();
    }
  } catch (const config::TableLoadError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that ASan sees a read one past the end.
  const std::vector<std::uint8_t> bytes(data, data + size);
  const config::TableLoader loader = [&bytes](const std::string&) { return bytes; };

  LoadOne<cfg::pet::TbPet>(loader, "pet_tbpet");
  LoadOne<cfg::pet::TbPetAttr>(loader, "pet_tbpetattr");
  LoadOne<cfg::prop::TbProp>(loader, "prop_tbprop");
  LoadOne<cfg::prop::TbPropAttr>(loader, "prop_tbpropattr");
  LoadOne<cfg::shop::TbShop>(loader, "shop_tbshop");
  LoadOne<cfg::hat::TbHat>(loader, "hat_tbhat");
  LoadOne<cfg::hat::TbHatPet>(loader, "hat_tbhatpet");
  try {
    cfg::Tables tables(loader);
  } catch (const config::TableLoadError&) {}
  return 0;
}
