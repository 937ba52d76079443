#pragma once

#include "engine/core/component.h"

namespace app {

// Starts the crash-report service when its scene object starts.
class UploadLog : public engine::Component {
 protected:
  void Start() override;
};

}  // namespace app
