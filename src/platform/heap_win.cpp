#include "platform/heap.h"

#include <malloc.h>

namespace torvane {

void returnFreedMemory()
{
    static_cast<void>(::_heapmin()); // fails only where there is nothing to give back
}

} // namespace torvane
