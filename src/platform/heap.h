#pragma once

namespace torvane {

// Hands memory the program has freed back to the system. After a run over a million files the
// heap keeps the freed names of the old listing, some hundred MB, which the next allocations of
// other sizes do not take again.
void returnFreedMemory();

} // namespace torvane
