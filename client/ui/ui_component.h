#pragma once

#include "engine/core/component.h"

namespace ui {

// Base of the UI's own small components.
class UIComponent : public engine::Component {};

}  // namespace ui
