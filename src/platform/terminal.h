#pragma once

#include <cstdio>

// What a command-line program needs of the terminal it runs in.
namespace torvane {

// Whether `stream` goes to a terminal, where a progress line can be redrawn in place.
bool isTerminal(std::FILE *stream);

// From now on, the first interrupt (Ctrl+C, and Ctrl+Break on Windows) only sets interrupted(),
// so that work can stop where the user's Cancel would stop it; a second one ends the program as
// usual.
void catchInterrupt();
bool interrupted();

} // namespace torvane
