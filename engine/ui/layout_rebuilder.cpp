/*
 * Holds the lists of enabled layout groups and fitters and runs the layout passes over them.
 * Components enter and leave through LayoutRegistry; the two LayoutRebuilder calls pass a subtree
 * or everything to Rebuild, which sorts both lists by depth before running them.
 */
#include "engine/ui/layout_rebuilder.h"

#include <algorithm>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/layout_registry.h"

namespace engine {
namespace {

std::vector<LayoutGroup*> g_groups;
std::vector<ContentSizeFitter*> g_fitters;

// Counts the parents, so an object without one has depth 0.
int Depth(const GameObject* o) {
  int d = 0;
  for (; o->parent(); o = o->parent()) ++d;
  return d;
}

// The root counts as under itself, so its own group and fitter are rebuilt too.
bool Under(const GameObject* o, const GameObject* root) {
  for (; o; o = o->parent()) {
    if (o == root) return true;
  }
  return false;
}

template <typename T>
std::vector<std::pair<int, T*>> ByDepth(const std::vector<T*>& list, const GameObject* root, bool deepestFirst) {
  std::vector<std::pair<int, T*>> out;
  for (T* c : list) {
    // A null root takes in all active components.
    if (!c->isActiveAndEnabled() || (root && !Under(c->gameObject(), root))) continue;
    out.emplace_back(Depth(c->gameObject()), c);
  }
  // Components at equal depth keep the order in which they were registered.
  std::stable_sort(out.begin(), out.end(),
                   [deepestFirst](auto& a, auto& b) { return deepestFirst ? a.first > b.first : a.first < b.first; });
  return out;
}

void Rebuild(const GameObject* root) {
  if (g_groups.empty() && g_fitters.empty()) return;
  // These sorted copies are made once and serve both rounds.
  auto fitters = ByDepth(g_fitters, root, true);
  auto groups = ByDepth(g_groups, root, false);
  // Sizes flow up (content), placements down (groups); a second round settles texts whose
  // height changed with the width a group gave them.
  for (int round = 0; round < 2; ++round) {
    for (auto& [depth, f] : fitters) f->Fit();
    for (auto& [depth, g] : groups) g->Arrange();
  }
}

}  // namespace

void LayoutRegistry::Add(LayoutGroup* g) { g_groups.push_back(g); }
void LayoutRegistry::Remove(LayoutGroup* g) { std::erase(g_groups, g); }
void LayoutRegistry::Add(ContentSizeFitter* f) { g_fitters.push_back(f); }
void LayoutRegistry::Remove(ContentSizeFitter* f) { std::erase(g_fitters, f); }
const std::vector<LayoutGroup*>& LayoutRegistry::groups() { return g_groups; }
const std::vector<ContentSizeFitter*>& LayoutRegistry::fitters() { return g_fitters; }

void LayoutRebuilder::ForceRebuildLayoutImmediate(GameObject* root) {
  // Null is stopped here because Rebuild would take it as a request for everything.
  if (root) Rebuild(root);
}

void LayoutRebuilder::RebuildAll() { Rebuild(nullptr); }

}  // namespace engine
