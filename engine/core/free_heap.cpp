/*
 * Asks glibc to trim its heap; elsewhere the call does nothing.
 */
#include "engine/core/free_heap.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace engine {

void ReturnFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace engine
