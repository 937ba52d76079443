#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

// "VIEW PATH" lines for the build's view check (pawarena-viewcheck): the widget table of every
// page provided so far (UIPanleName::Provide), under the page's uiPath. Pages are created for
// this without a view, so their constructors only set fields.
std::vector<std::string> ProvidedWidgetPaths();

// The main of a widget-path program (pawarena_page_group): runs `provide`, then writes the lines
// of ProvidedWidgetPaths and `extra` into the file named by argv[1].
int WriteWidgetPaths(int argc, char** argv, const std::function<void()>& provide,
                     const std::vector<std::string>& extra = {});

}  // namespace ui
