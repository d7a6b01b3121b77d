#pragma once

#include <QIcon>

namespace torvane {

// The program's icon: a page with a renaming arrow.
QIcon programIcon();

} // namespace torvane
