#pragma once

#include <QStringList>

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

// The program's arguments after its name, as the system gave them: on Linux a folder's name that
// is not UTF-8 keeps its bytes (decodeFileName), so that the folder can be found.
QStringList programArguments(int argc, char *argv[]);

} // namespace torvane
