#include "placement.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace torvane {

QFont japaneseFont(qreal points)
{
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                      QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

void fitText(QLabel *label)
{
    QFont font = label->font();
    const QRect room = label->contentsRect();
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const auto fits = [&] {
        return room.contains(QFontMetrics(font).boundingRect(room, flags, label->text()));
    };
    while (!fits() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    if (font != label->font())
        label->setFont(font);
}

} // namespace torvane
