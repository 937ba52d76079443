#pragma once

namespace pages {

// Hands the pages of every page group to the page registry (ui::UIPanleName::Provide). The boot
// and the page tests call it before UIPanleName::Init. Its body is written by the build from the
// groups that pawarena_page_group added (client/pages/README.md).
void ProvideAllPages();

}  // namespace pages
