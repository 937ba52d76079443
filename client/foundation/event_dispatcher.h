#pragma once

#include "client/foundation/delegate.h"
#include "client/foundation/event_params.h"

namespace foundation {

// An event handler; equal handlers call the same method on the same object.
using EventDispatcher = Delegate<void(EventParams)>;

}  // namespace foundation
