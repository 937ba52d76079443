#pragma once

#include "engine/core/component.h"

namespace engine {

// Clips the drawing and the pointer hits of everything below its object to the object's
// rectangle (a scroll view's viewport).
class RectMask : public Component {};

}  // namespace engine
