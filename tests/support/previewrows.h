#pragma once

#include <QList>

namespace torvane {
class Mainform;
}

// Whether each row of the main window's preview is ticked, in row order.
QList<bool> ticks(const torvane::Mainform &w);
