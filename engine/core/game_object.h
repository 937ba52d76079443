#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/rect_transform.h"

namespace engine {

// A node of the scene: a name, an active flag, a parent, ordered children and the
// components it owns. Objects are created through Create and freed by Destroy, which
// takes effect at the end of the frame.
class GameObject {
 public:
  // A new object, last child of `parent`, or a root of the current scene.
  static GameObject* Create(std::string name, GameObject* parent = nullptr);
  // Marks the object and its subtree for destruction at the end of the frame.
  static void Destroy(GameObject* object);
  static void Destroy(Component* component);
  // A root object (of the scene or of the persistent root) with that name.
  static GameObject* FindRoot(std::string_view name);
  // Grows whenever any object is created, moved in the hierarchy, activated or deactivated,
  // or gains, enables, disables or loses a component: caches of the tree compare against it.
  static std::uint64_t hierarchyVersion();
  static void TouchHierarchy();

  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Every object has a placement; UI objects measure it in their parent's rectangle.
  RectTransform& transform() { return transform_; }
  const RectTransform& transform() const { return transform_; }

  // Marked by Destroy: the object is still there until the end of the frame.
  bool isDestroying() const { return destroying_; }

  // Survives scene loads: moves the object's root under the persistent root.
  void DontDestroyOnLoad();
  bool isPersistent() const;

  // Hierarchy. SetParent(nullptr) makes the object a root of its scene.
  GameObject* parent() const { return parent_; }
  void SetParent(GameObject* parent);
  int childCount() const { return static_cast<int>(children_.size()); }
  GameObject* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  GameObject* root();
  // The descendant at a slash path of child names ("panel/_bt_ok"); null when absent.
  GameObject* Find(std::string_view path) const;

  // Components.
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }
  // Adds a component made elsewhere (a view loader's factory, a copy).
  Component* AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    if (raw) Attach(std::move(component));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
    }
    return out;
  }
  // Depth first, this object first; inactive objects only when asked.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (auto* t = child->template GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Component;

  explicit GameObject(std::string name);

  void Attach(std::unique_ptr<Component> component);
  void RefreshActive();
  void MarkDestroying();
  void RunOnDestroy();
  std::unique_ptr<GameObject> Detach();
  std::vector<std::unique_ptr<GameObject>>& Siblings();

  std::string name_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  bool onDestroyRan_ = false;
  GameObject* parent_ = nullptr;
  RectTransform transform_{this};
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
