#pragma once

#include <string>
#include <vector>

namespace battle {

// Hands the battle replay's pages to the page registry; the boot calls it before the registry
// is filled.
void ProvideBattlePages();

// "VIEW PATH" lines of what the pages find by name but keep in no member: the placeholders of
// both sides and the settlement's icons.
std::vector<std::string> PlaceholderViewPaths();

}  // namespace battle
