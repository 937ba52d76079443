#pragma once

#include "engine/core/component.h"

namespace engine {

// Overrides what the layout groups and size-to-content read from an object: a preferred
// size (-1: ask the content), or no part in its parent's layout at all.
class LayoutElement : public Component {
 public:
  float preferredWidth = -1;
  float preferredHeight = -1;
  bool ignoreLayout = false;

  void Fields(FieldVisitor& v) override;
};

}  // namespace engine
