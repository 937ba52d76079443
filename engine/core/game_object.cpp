/*
 * Builds, searches and edits the scene tree, where ownership moves as a unique_ptr between a
 * parent's children_ and the Engine's two root lists. Siblings finds the list that owns an object,
 * Detach takes it out, and the caller must put it into a new list. Effective activity flows down
 * from parents through RefreshActive, which also tells the components. Destroy marks the subtree
 * and leaves the rest to the Engine. Structural changes bump one shared version counter.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
std::uint64_t g_hierarchyVersion = 1;
}  // namespace

std::uint64_t GameObject::hierarchyVersion() { return g_hierarchyVersion; }
void GameObject::TouchHierarchy() { ++g_hierarchyVersion; }

GameObject::GameObject(std::string name) : name_(std::move(name)) { TouchHierarchy(); }

GameObject::~GameObject() {
  // Children first, then our components, so nothing outlives what it points at.
  children_.clear();
  components_.clear();
}

GameObject* GameObject::Create(std::string name, GameObject* parent) {
  // make_unique cannot reach the private constructor, hence the plain new.
  std::unique_ptr<GameObject> object(new GameObject(std::move(name)));
  GameObject* raw = object.get();
  if (parent) {
    raw->parent_ = parent;
    // Copied before any component exists, so a later Attach already sees the right state and no
    // RefreshActive is needed.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    parent->children_.push_back(std::move(object));
  } else {
    Engine::MutableSceneRoots().push_back(std::move(object));
  }
  return raw;
}

void GameObject::Destroy(GameObject* object) {
  // A descendant of an object already marked is ignored too, since MarkDestroying flags the whole
  // subtree.
  if (!object || object->destroying_) return;
  object->MarkDestroying();
  Engine::ScheduleDestroy(object);
}

void GameObject::Destroy(Component* component) {
  if (!component || component->destroyed_) return;
  Engine::ScheduleDestroy(component);
}

GameObject* GameObject::FindRoot(std::string_view name) {
  // Scene roots are searched first, so they win over a persistent root of the same name.
  for (auto* roots : {&Engine::sceneRoots(), &Engine::persistentRoots()}) {
    for (const auto& root : *roots) {
      if (root->name_ == name && !root->destroying_) return root.get();
    }
  }
  return nullptr;
}

void GameObject::MarkDestroying() {
  destroying_ = true;
  for (auto& child : children_) child->MarkDestroying();
}

void GameObject::RunOnDestroy() {
  // An object can be reached twice, scheduled by itself and again through its parent; its
  // callbacks still run once.
  if (onDestroyRan_) return;
  onDestroyRan_ = true;
  TouchHierarchy();
  for (auto& c : components_) c->RunOnDestroy();
  for (auto& child : children_) child->RunOnDestroy();
  Engine::NotifyObjectDestroyed(this);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  TouchHierarchy();
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::RefreshActive() {
  bool now = activeSelf_ && (!parent_ || parent_->activeInHierarchy_);
  // The walk stops where nothing changes: a child switched off by itself stays off when its parent
  // wakes, and its subtree is not visited.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Parents come alive before their children; children go quiet before their parents.
  if (now) {
    // Indexes rather than iterators, because callbacks run by Refresh may add components or
    // children and reallocate the vector.
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->Refresh();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive();
  } else {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActive();
    for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->Refresh();
  }
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  // The owner and frame are set before Register and Refresh, since Awake and OnEnable can run
  // inside this call and may use them.
  raw->gameObject_ = this;
  raw->createdFrame_ = Time::frameCount();
  components_.push_back(std::move(component));
  TouchHierarchy();
  Engine::Register(raw);
  raw->Refresh();
}

std::vector<std::unique_ptr<GameObject>>& GameObject::Siblings() {
  if (parent_) return parent_->children_;
  for (auto* roots : {&Engine::MutableSceneRoots(), &Engine::MutablePersistentRoots()}) {
    for (auto& root : *roots) {
      if (root.get() == this) return *roots;
    }
  }
  // Reached when the object is in neither root list; callers search the result, miss, and report
  // null or -1.
  return Engine::MutableSceneRoots();
}

// The returned pointer is the sole owner, so dropping it frees the whole subtree.
std::unique_ptr<GameObject> GameObject::Detach() {
  TouchHierarchy();
  auto& siblings = Siblings();
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& p) { return p.get() == this; });
  if (it == siblings.end()) return nullptr;
  auto owned = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return owned;
}

bool GameObject::isPersistent() const {
  const GameObject* top = this;
  while (top->parent_) top = top->parent_;
  for (auto& root : Engine::persistentRoots()) {
    if (root.get() == top) return true;
  }
  return false;
}

void GameObject::DontDestroyOnLoad() {
  GameObject* top = root();
  if (top->isPersistent()) return;
  auto owned = top->Detach();
  if (owned) Engine::MutablePersistentRoots().push_back(std::move(owned));
}

void GameObject::SetParent(GameObject* parent) {
  // Same parent only means a move to the end. A root given null again takes the full path below
  // and also ends up last.
  if (parent == parent_ && parent) {
    SetAsLastSibling();
    return;
  }
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("{} cannot become a child of its own descendant", name_);
      return;
    }
  }
  // Must be read before Detach, after which the object is in no root list and would count as not
  // persistent.
  bool persistent = isPersistent();
  RectTransform::Touch();
  TouchHierarchy();
  auto owned = Detach();
  if (!owned) return;
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(owned));
  } else if (persistent) {
    Engine::MutablePersistentRoots().push_back(std::move(owned));
  } else {
    Engine::MutableSceneRoots().push_back(std::move(owned));
  }
  RefreshActive();
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)].get();
}

int GameObject::GetSiblingIndex() const {
  auto& siblings = const_cast<GameObject*>(this)->Siblings();
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void GameObject::SetSiblingIndex(int index) {
  auto& siblings = Siblings();
  int current = GetSiblingIndex();
  if (current < 0) return;
  int last = static_cast<int>(siblings.size()) - 1;
  index = std::clamp(index, 0, last);
  if (index == current) return;
  TouchHierarchy();
  auto owned = std::move(siblings[static_cast<std::size_t>(current)]);
  siblings.erase(siblings.begin() + current);
  // The index counts positions after the removal: moving a to 2 in [a, b, c] leaves [b, c], then
  // gives [b, c, a].
  siblings.insert(siblings.begin() + index, std::move(owned));
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

GameObject* GameObject::root() {
  GameObject* top = this;
  while (top->parent_) top = top->parent_;
  return top;
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* node = this;
  while (!path.empty() && node) {
    auto slash = path.find('/');
    auto part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/panel//b" equals "panel/b"; an empty path returns this object.
    if (part.empty()) continue;
    const GameObject* next = nullptr;
    for (const auto& child : node->children_) {
      // The first child of that name is taken without backtracking, so a later twin is not
      // searched.
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    }
    node = next;
  }
  return const_cast<GameObject*>(node);
}

}  // namespace engine
