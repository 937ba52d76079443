#pragma once

#include <string>

namespace engine {
class GameObject;
}

namespace ui {

// Builds the view at `path` ("UI/comm_alert") from the built-in store under `parent`, keeping
// the view's own root name; null when there is no such view.
engine::GameObject* InstantiateView(const std::string& path, engine::GameObject* parent);

}  // namespace ui
