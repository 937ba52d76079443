/*
 * Makes object trees from a view or by copying a live tree. A live copy takes two passes: the
 * first creates all objects and components and records which copy stands for which original, the
 * second carries the fields over. The split matters because a field may refer to an object that
 * comes later in the tree. The root stays inactive until both passes are done.
 */
#include "engine/view/instantiate.h"

#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/field_visitor.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/view/component_registry.h"
#include "engine/view/view_asset.h"

namespace engine {
namespace {

using Value = std::variant<bool, int, float, std::string, Vector2, Vector3, Color, std::shared_ptr<Sprite>,
                           std::shared_ptr<Texture>, GameObject*, Component*>;

// Original to copy. It must be complete before the first FieldCopier reads from it, or references
// would keep pointing at the original tree.
struct CopyMap {
  std::unordered_map<const GameObject*, GameObject*> objects;
  std::unordered_map<const Component*, Component*> components;
};

// Takes the fields of the original, then gives them to the copy with references remapped.
class FieldCopier : public FieldVisitor {
 public:
  explicit FieldCopier(const CopyMap& map) : map_(map) {}
  // Called between the two visits. Until then the visitor collects values; from here it hands them
  // out again from the first one.
  void StartReading() {
    reading_ = true;
    next_ = 0;
  }
  bool reading() const override { return reading_; }

  void Field(std::string_view, bool& v) override { Visit(v); }
  void Field(std::string_view, int& v) override { Visit(v); }
  void Field(std::string_view, float& v) override { Visit(v); }
  void Field(std::string_view, std::string& v) override { Visit(v); }
  void Field(std::string_view, Vector2& v) override { Visit(v); }
  void Field(std::string_view, Vector3& v) override { Visit(v); }
  void Field(std::string_view, Color& v) override { Visit(v); }
  void Field(std::string_view, std::shared_ptr<Sprite>& v) override { Visit(v); }
  void Field(std::string_view, std::shared_ptr<Texture>& v) override { Visit(v); }
  void Field(std::string_view, GameObject*& v) override {
    // When handing out, Visit first puts the original's pointer into the field, and the lookup
    // then swaps it for the copy's. A pointer not in the map lies outside the subtree and stays.
    Visit(v);
    if (reading_ && v) {
      if (auto it = map_.objects.find(v); it != map_.objects.end()) v = it->second;
    }
  }
  void ComponentRef(std::string_view, Component*& v, ComponentMatcher) override {
    Visit(v);
    if (reading_ && v) {
      if (auto it = map_.components.find(v); it != map_.components.end()) v = it->second;
    }
  }
  using FieldVisitor::Field;

 private:
  // Both visits list the same fields in the same order (one Fields function of one type).
  template <typename T>
  void Visit(T& v) {
    if (!reading_) {
      values_.emplace_back(v);
      return;
    }
    if (next_ < values_.size()) {
      if (auto* p = std::get_if<T>(&values_[next_])) v = *p;
    }
    // Advances even when the stored type does not match, so one skipped field does not shift the
    // ones after it.
    ++next_;
  }

  const CopyMap& map_;
  bool reading_ = false;
  std::vector<Value> values_;
  std::size_t next_ = 0;
};

// Goes depth first. Each pair is added once its component has been attached, and the caller fills
// in the fields in that same order.
void CopyTree(const GameObject* from, GameObject* to, CopyMap& map,
              std::vector<std::pair<const Component*, Component*>>& pairs) {
  map.objects[from] = to;
  to->transform().CopyFrom(from->transform());
  for (const auto& c : from->components()) {
    if (c->isDestroyed()) continue;
    const std::string type = ComponentRegistry::NameOf(*c);
    // An unregistered type and a factory that returns null end the same way: a warning, and the
    // copy goes without that component.
    auto copy = type.empty() ? nullptr : ComponentRegistry::Create(type);
    if (!copy) {
      Log::Warning("Instantiate: {} has a component that is not registered; the copy goes without it", from->name());
      continue;
    }
    copy->SetEnabled(c->enabled());
    Component* raw = to->AddComponent(std::move(copy));
    map.components[c.get()] = raw;
    pairs.emplace_back(c.get(), raw);
  }
  for (int i = 0; i < from->childCount(); ++i) {
    const GameObject* child = from->GetChild(i);
    if (child->isDestroying()) continue;
    GameObject* o = GameObject::Create(child->name(), to);
    o->SetActive(child->activeSelf());
    CopyTree(child, o, map, pairs);
  }
}

}  // namespace

GameObject* Instantiate(const ViewAsset& view, GameObject* parent) {
  GameObject* root = view.Build(parent);
  // Build has already named the root after the view, so the suffix is added to that name.
  root->SetName(root->name() + "(Clone)");
  return root;
}

GameObject* Instantiate(const GameObject* original, GameObject* parent, bool worldPositionStays) {
  if (!original) return nullptr;
  GameObject* root = GameObject::Create(original->name() + "(Clone)", parent);
  root->SetActive(false);
  CopyMap map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  CopyTree(original, root, map, pairs);
  for (auto& [from, to] : pairs) {
    // One copier per pair, since its stored values belong to a single component.
    FieldCopier copier(map);
    // Fields only lists; the original is not changed by a writing visit.
    const_cast<Component*>(from)->Fields(copier);
    copier.StartReading();
    to->Fields(copier);
    // All fields of this component are set here, but components later in the list still have their
    // defaults, so this hook cannot rely on the fields of others.
    to->OnFieldsRead();
  }
  // CopyTree has already set the local values. The world position replaces the local one, while
  // the scale stays the original's local scale and is not adjusted for the new parent.
  if (worldPositionStays) {
    root->transform().SetLocalScale(original->transform().localScale());
    const Vector3 world = original->transform().position();
    root->transform().SetPosition(world);
  }
  // Children got their own flags in CopyTree. The root gets the original's only now that its
  // fields are filled.
  root->SetActive(original->activeSelf());
  return root;
}

}  // namespace engine
