#pragma once

namespace battle {

// Hands the battle replay's pages to the page registry; the boot calls it before the registry
// is filled.
void ProvideBattlePages();

}  // namespace battle
