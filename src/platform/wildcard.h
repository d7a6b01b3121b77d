#pragma once

#include <QStringView>

namespace torvane {

// "*" matches any run of characters, "?" one character; letter case is ignored. "*.*" matches
// every name, with or without a dot.
bool wildcardMatch(QStringView pattern, QStringView name);

} // namespace torvane
