#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector2.h"
#include "engine/math/vector3.h"

namespace engine {

class GameObject;

// A view file's object tree, parsed once and built into scene objects by Instantiate.
// The format is described in engine/README.md.
class ViewAsset {
 public:
  struct Rect {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector3 anchoredPosition;
    Vector2 sizeDelta{100, 100};
    Vector3 scale{1, 1, 1};
    Vector3 rotation;
    std::optional<Vector2> offsetMin;
    std::optional<Vector2> offsetMax;
  };
  struct ComponentData;  // the component's type name and its fields, kept as parsed
  struct ComponentEntry {
    std::string type;
    bool enabled = true;
    std::shared_ptr<const ComponentData> data;
  };
  struct Node {
    std::string name;
    bool active = true;
    Rect rect;
    std::vector<ComponentEntry> components;
    std::vector<Node> children;
  };

  // Parses a view. Null, with an error line naming `name` and where it broke, when the text is
  // not a view. Unknown components, unknown fields, missing sprites and references to absent
  // objects are reported (file, object path, component, field) and then left out.
  // `lenient` keeps components of unknown types silently (a content check that only looks at
  // the tree's shape).
  static std::shared_ptr<ViewAsset> Parse(std::string name, std::string_view json, bool lenient = false);

  const std::string& name() const { return name_; }
  const Node& root() const { return root_; }
  // Whether a slash path below the root names an object of the view ("" is the root).
  bool HasPath(std::string_view path) const;
  // Every object path of the view, root first ("" for the root).
  std::vector<std::string> Paths() const;

  // Builds the tree as a new object under `parent` (a root of the scene when null), named as
  // the view's root. Awake runs once every object and field is in place.
  GameObject* Build(GameObject* parent = nullptr) const;

 private:
  std::string name_;
  Node root_;
};

}  // namespace engine
