#pragma once

#include <QIcon>

namespace torvane {

// The program's icon: a page with a renaming arrow (the same file the desktop entry shows).
QIcon programIcon();

} // namespace torvane
