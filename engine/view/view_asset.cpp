/*
 * Turns the JSON text of a view into a tree of nodes, and that tree into scene objects. Parse runs
 * the text through Parser, which rejects the view when an object is malformed but only logs and
 * drops faulty components, rect keys and unknown keys. Build then works in two passes over the
 * finished tree: CreateTree makes the objects and components and lists them, and only afterwards
 * are fields read, so a reference may point to an object that comes later in the view. The tree
 * stays unchanged by Build, so one view can be built many times.
 */
#include "engine/view/view_asset.h"

#include <functional>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/view/component_registry.h"
#include "engine/view/json_fields.h"

namespace engine {

// Holds a component's JSON object whole. Entries share it by pointer to const, so copies of a view
// also share the flag, which is mutable because Build is const.
struct ViewAsset::ComponentData {
  nlohmann::json fields;
  // Field problems are reported at the first build only, not at every copy.
  mutable bool reported = false;
};

namespace {

using nlohmann::json;

// Fills nodes from JSON and logs problems with the object path. Only ParseNode can fail; the
// component and rect steps log and carry on with what is usable.
class Parser {
 public:
  Parser(const std::string& file, bool lenient) : file_(file), lenient_(lenient) {}

  void Error(const std::string& path, const std::string& what) {
    Log::Error("view {}: {}: {}", file_, path.empty() ? "(root)" : path, what);
  }

  // Recurses through "children". A false result passes up through all levels, so one malformed
  // object rejects the whole view, and the caller must then discard the partly filled node.
  bool ParseNode(const json& j, const std::string& parentPath, bool isRoot, ViewAsset::Node& node) {
    if (!j.is_object()) {
      Error(parentPath, "an object must be a JSON object");
      return false;
    }
    auto name = j.find("name");
    if (name == j.end() || !name->is_string() || name->get<std::string>().empty()) {
      Error(parentPath, "an object needs a \"name\"");
      return false;
    }
    node.name = name->get<std::string>();
    // The slash separates path segments, so HasPath could never match a name that contains one.
    if (node.name.find('/') != std::string::npos) {
      Error(parentPath, "the name \"" + node.name + "\" contains a slash");
      return false;
    }
    // Paths leave out the root's name: the root is "", its child "box" is "box", and a child
    // "icon" of that is "box/icon".
    const std::string path = isRoot ? "" : parentPath.empty() ? node.name : parentPath + "/" + node.name;
    for (auto& [key, value] : j.items()) {
      if (key == "name") continue;
      if (key == "active") {
        if (!value.is_boolean())
          Error(path, "\"active\" expects true or false");
        else
          node.active = value.get<bool>();
      } else if (key == "rect") {
        ParseRect(value, path, node.rect);
      } else if (key == "components") {
        if (!value.is_array()) {
          Error(path, "\"components\" expects an array");
          continue;
        }
        for (auto& c : value) ParseComponent(c, path, node);
      } else if (key == "children") {
        if (!value.is_array()) {
          Error(path, "\"children\" expects an array");
          continue;
        }
        for (auto& child : value) {
          ViewAsset::Node n;
          if (!ParseNode(child, path, false, n)) return false;
          node.children.push_back(std::move(n));
        }
      } else {
        Error(path, "unknown key \"" + key + "\"");
      }
    }
    return true;
  }

 private:
  void ParseComponent(const json& c, const std::string& path, ViewAsset::Node& node) {
    // For a value that is not an object, end() is a placeholder; the next test returns before it
    // is looked at.
    auto type = c.is_object() ? c.find("type") : c.end();
    if (!c.is_object() || type == c.end() || !type->is_string()) {
      Error(path, "a component needs a \"type\"");
      return;
    }
    const std::string typeName = type->get<std::string>();
    // In lenient mode an unknown type stays in the tree, and CreateTree passes over it if the
    // registry creates nothing.
    if (!lenient_ && !ComponentRegistry::Has(typeName)) {
      Error(path, "unknown component \"" + typeName + "\"");
      return;
    }
    ViewAsset::ComponentEntry entry;
    entry.type = typeName;
    if (auto e = c.find("enabled"); e != c.end()) {
      if (e->is_boolean())
        entry.enabled = e->get<bool>();
      else
        Error(path, typeName + ".enabled expects true or false");
    }
    auto data = std::make_shared<ViewAsset::ComponentData>();
    // A copy, because the parsed document ends with Parse while Build reads the fields later.
    data->fields = c;
    entry.data = std::move(data);
    node.components.push_back(std::move(entry));
  }

  // Overwrites only the keys present, so absent ones keep the defaults of Rect. A bad key does not
  // stop the others.
  void ParseRect(const json& r, const std::string& path, ViewAsset::Rect& rect) {
    if (!r.is_object()) {
      Error(path, "\"rect\" expects an object");
      return;
    }
    for (auto& [key, value] : r.items()) {
      bool ok = true;
      if (key == "anchorMin")
        ok = json_form::ReadVector2(value, rect.anchorMin);
      else if (key == "anchorMax")
        ok = json_form::ReadVector2(value, rect.anchorMax);
      else if (key == "pivot")
        ok = json_form::ReadVector2(value, rect.pivot);
      else if (key == "anchoredPosition")
        ok = json_form::ReadVector3(value, rect.anchoredPosition);
      else if (key == "sizeDelta")
        ok = json_form::ReadVector2(value, rect.sizeDelta);
      else if (key == "scale") {
        Vector3 s{1, 1, 1};
        ok = json_form::ReadVector3(value, s);
        // A two-element scale leaves depth unscaled: [2, 3] becomes (2, 3, 1).
        if (ok && value.size() == 2) s.z = 1;
        rect.scale = s;
      } else if (key == "rotation") {
        // A plain number turns the object about z, so 15 means (0, 0, 15).
        if (value.is_number())
          rect.rotation = {0, 0, value.get<float>()};
        else
          ok = json_form::ReadVector3(value, rect.rotation);
      } else if (key == "offsetMin") {
        Vector2 v;
        ok = json_form::ReadVector2(value, v);
        rect.offsetMin = v;
      } else if (key == "offsetMax") {
        Vector2 v;
        ok = json_form::ReadVector2(value, v);
        rect.offsetMax = v;
      } else {
        Error(path, "unknown rect key \"" + key + "\"");
        continue;
      }
      if (!ok) Error(path, "rect." + key + " has the wrong form");
    }
  }

  // A reference, so the string passed to the constructor must outlive the parser.
  const std::string& file_;
  bool lenient_;
};

void ApplyRect(RectTransform& t, const ViewAsset::Rect& r) {
  t.SetAnchorMin(r.anchorMin);
  t.SetAnchorMax(r.anchorMax);
  t.SetPivot(r.pivot);
  t.SetSizeDelta(r.sizeDelta);
  t.SetAnchoredPosition3D(r.anchoredPosition);
  t.SetLocalScale(r.scale);
  t.SetLocalEulerAngles(r.rotation);
  // Offsets come after size and position so that a given offset has the last word; an absent one
  // leaves those values alone.
  if (r.offsetMin) t.SetOffsetMin(*r.offsetMin);
  if (r.offsetMax) t.SetOffsetMax(*r.offsetMax);
}

// Links a created component to its entry for the field pass. The entry pointer refers into the
// view's own tree, which must stay in place until Build ends.
struct Made {
  const ViewAsset::ComponentEntry* entry;
  Component* component;
  std::string path;
};

// Creates parents before children and appends to made in that order. Fields are not touched here,
// since the objects they refer to may not exist yet.
void CreateTree(const ViewAsset::Node& node, GameObject* object, const std::string& path, std::vector<Made>& made) {
  ApplyRect(object->transform(), node.rect);
  for (const auto& entry : node.components) {
    auto c = ComponentRegistry::Create(entry.type);
    if (!c) continue;
    c->SetEnabled(entry.enabled);
    made.push_back({&entry, object->AddComponent(std::move(c)), path});
  }
  for (const auto& child : node.children) {
    GameObject* o = GameObject::Create(child.name, object);
    // Setting a child active here does not wake it, because the root above it is still inactive.
    o->SetActive(child.active);
    CreateTree(child, o, path.empty() ? child.name : path + "/" + child.name, made);
  }
}

void CollectPaths(const ViewAsset::Node& node, const std::string& path, std::vector<std::string>& out) {
  out.push_back(path);
  for (const auto& child : node.children) CollectPaths(child, path.empty() ? child.name : path + "/" + child.name, out);
}

}  // namespace

std::shared_ptr<ViewAsset> ViewAsset::Parse(std::string name, std::string_view text, bool lenient) {
  json doc;
  try {
    // The two flags turn on exceptions, which the catch below relies on, and the skipping of
    // comments.
    doc = json::parse(text, nullptr, true, true);
  } catch (const json::exception& e) {  // a parse error, or a number beyond a double's range
    Log::Error("view {}: does not parse: {}", name, e.what());
    return nullptr;
  }
  Parser parser(name, lenient);
  auto view = std::make_shared<ViewAsset>();
  // Copied rather than moved, because the parser still refers to name for its messages.
  view->name_ = name;
  if (!parser.ParseNode(doc, "", true, view->root_)) return nullptr;
  return view;
}

// Follows one segment per turn: "box/icon/hat" looks for "box", then "icon" in it, then "hat". An
// empty path ends at the root, and a trailing slash makes no difference.
bool ViewAsset::HasPath(std::string_view path) const {
  const Node* node = &root_;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const auto part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Node* next = nullptr;
    for (const auto& child : node->children) {
      if (child.name == part) {
        // Among siblings with the same name only the first is followed.
        next = &child;
        break;
      }
    }
    if (!next) return false;
    node = next;
  }
  return true;
}

std::vector<std::string> ViewAsset::Paths() const {
  std::vector<std::string> out;
  CollectPaths(root_, "", out);
  return out;
}

GameObject* ViewAsset::Build(GameObject* parent) const {
  GameObject* root = GameObject::Create(root_.name, parent);
  // Built inactive, so Awake and OnEnable see every field and every object in place.
  root->SetActive(false);
  std::vector<Made> made;
  CreateTree(root_, root, "", made);
  auto resolve = [root](const std::string& path) { return path.empty() ? root : root->Find(path); };
  for (auto& m : made) {
    const bool report = !m.entry->data->reported;
    const std::string where = m.path.empty() ? "(root)" : m.path;
    JsonFieldReader reader(m.entry->data->fields, resolve, [&](const std::string& field, const std::string& problem) {
      if (report) Log::Error("view {}: {}: {}.{}: {}", name_, where, m.entry->type, field, problem);
    });
    m.component->Fields(reader);
    // Components later in the list have not had their fields read at this point, so this hook can
    // rely only on its own component's fields.
    m.component->OnFieldsRead();
    if (report) {
      // Keys that Fields never asked for are most likely misspelt, such as "txet" for "text".
      for (const auto& key : reader.Unvisited()) {
        Log::Warning("view {}: {}: {} has no field \"{}\"", name_, where, m.entry->type, key);
      }
      m.entry->data->reported = true;
    }
  }
  // A root marked inactive in the view stays inactive when Build returns.
  root->SetActive(root_.active);
  return root;
}

}  // namespace engine
