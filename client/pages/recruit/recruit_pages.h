#pragma once

#include <string>
#include <vector>

namespace recruit {

// Hands the recruit page to the page registry; pages::ProvideAllPages calls it.
void ProvideRecruitPages();

// The widget paths the slot views look up ("UI/item_game _img_icon", from SlotBase's widget
// table) and the rows' placeholders, for the build's check.
std::vector<std::string> SlotViewPaths();

}  // namespace recruit
