#pragma once

namespace engine {

class GameObject;

// Runs the layout of the UI: size-to-content from the innermost object out, then the groups
// from the outermost in. The Render phase runs it for every layout each frame; code that needs
// positions at once (a list it just filled) calls ForceRebuildLayoutImmediate.
class LayoutRebuilder {
 public:
  static void ForceRebuildLayoutImmediate(GameObject* root);
  static void RebuildAll();
};

}  // namespace engine
