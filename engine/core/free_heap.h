#pragma once

namespace engine {

// Hands the heap's free pages back to the system. The C library keeps the pages of freed blocks
// and, once a large block has been freed, trims the heap only past a raised threshold, so the
// resident size follows the highest heap ever reached. Called at quiet points (a game is over).
void ReturnFreeHeap();

}  // namespace engine
