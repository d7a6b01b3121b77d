#include "platform/heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace torvane {

void returnFreedMemory()
{
#if defined(__GLIBC__)
    static_cast<void>(::malloc_trim(0)); // whether any was handed back: nothing to do either way
#endif
}

} // namespace torvane
