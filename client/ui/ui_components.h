#pragma once

namespace ui {

// Makes the UI's own components known to the view loader, so views can carry them.
void RegisterUIComponents();

}  // namespace ui
