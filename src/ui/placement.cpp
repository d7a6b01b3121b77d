/*
 * Layout helpers for fixed-place windows: a font with Japanese gothic fallbacks, a label whose
 * font shrinks until its text fits, and a button given a shortcut that its tool tip names.
 */
#include "placement.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QStringList>

namespace torvane {

QFont japaneseFont(qreal points)
{
    QFont font;
    // Qt tries these families in order and takes the first one this system has.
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
    // Shrinks the font a quarter point at a time and never goes below 6 points. For example, a
    // 9-point text that needs two steps ends at 8.5 points.
    while (!fits() && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    // The font is set only when it actually shrank.
    if (font != label->font())
        label->setFont(font);
}

void giveKey(QPushButton *button, const QString &key)
{
    button->setShortcut(QKeySequence(key));
    // The accessible name is preferred over the caption when it is set.
    const QString name =
        button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
    button->setToolTip(name + QStringLiteral(" (") +
                       button->shortcut().toString(QKeySequence::NativeText) + u')');
}

} // namespace torvane
