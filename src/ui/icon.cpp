/*
 * Loads the program's icon from its embedded Qt resource image.
 */
#include "icon.h"

namespace torvane {

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/torvane.png"));
}

} // namespace torvane
