#pragma once

#include <vector>

namespace engine {

class ContentSizeFitter;
class LayoutGroup;

// The live layout components, so a layout pass never walks the whole UI.
class LayoutRegistry {
 public:
  static void Add(LayoutGroup* group);
  static void Remove(LayoutGroup* group);
  static void Add(ContentSizeFitter* fitter);
  static void Remove(ContentSizeFitter* fitter);
  static const std::vector<LayoutGroup*>& groups();
  static const std::vector<ContentSizeFitter*>& fitters();
};

}  // namespace engine
