/*
 * Builds the windows' font from a preference list of Japanese proportional gothic families at the
 * size given in points.
 */
#include "placement.h"

#include <QStringList>

namespace torvane {

QFont japaneseFont(qreal points)
{
    QFont font;
    // Qt tries these families in order and uses the first one installed.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

} // namespace torvane
