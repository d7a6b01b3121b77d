/*
 * Finds captions in a window that are not shown whole, and pins tests to a language and to private
 * settings. captionOf measures a label's or button's text in two ways. It takes the room the
 * control leaves for that text and the rectangle that text takes when laid out there. cutCaptions
 * applies three checks to each caption: the text must fit its room, stay inside every ancestor up
 * to the window, and not lie under a control drawn later. drawnOver and paintedArea decide that
 * last check.
 */
#include "captions.h"

#include "ui/language.h"
#include <QFile>
#include <QStandardPaths>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionButton>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Both rectangles come from the same layout. A caption fits when room contains needed.
struct Caption
{
    const QWidget *control;
    QString text;
    QRect room;   // where the control may draw its text, in its own coordinates
    QRect needed; // where the text goes, in its own coordinates
};

// Returns nothing for widgets other than labels and buttons, and for empty text. Whitespace-only
// button text also counts as empty. With word wrap the text is measured at the room's width, so
// text too long for its room shows up as extra height. Example: a room 100x20 whose text needs two
// 16-pixel lines gives needed a height of 32.
std::optional<Caption> captionOf(const QWidget *widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return std::nullopt;
        const QRect room = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        return Caption{label, label->text(), room,
                       metrics.boundingRect(room, flags, label->text())};
    }
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button || button->text().trimmed().isEmpty())
        return std::nullopt;
    // The option carries the button's font, state and geometry, so the style can return the area
    // it leaves for the text.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    int flags = Qt::AlignCenter;
    // Radio buttons and check boxes draw text left-aligned after their indicator. Push buttons
    // centre it.
    if (qobject_cast<const QRadioButton *>(button)) {
        contents = QStyle::SE_RadioButtonContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    } else if (qobject_cast<const QCheckBox *>(button)) {
        contents = QStyle::SE_CheckBoxContents;
        flags = Qt::AlignLeft | Qt::AlignVCenter;
    }
    const QRect room = button->style()->subElementRect(contents, &option, button);
    return Caption{button, button->text(), room,
                   metrics.boundingRect(room, flags | Qt::TextShowMnemonic, button->text())};
}

// Whether `upper` is drawn over `lower`: later among the children of their closest common
// ancestor, as raise() and creation order stack them.
bool drawnOver(const QWidget *upper, const QWidget *lower)
{
    // A widget never covers its own ancestor or descendant in this sense, nor itself.
    if (upper == lower || upper->isAncestorOf(lower) || lower->isAncestorOf(upper))
        return false;
    // Climbs from upper to the ancestor, or upper itself, that sits just below the common
    // ancestor.
    const QWidget *a = upper;
    while (a->parentWidget() && !a->parentWidget()->isAncestorOf(lower))
        a = a->parentWidget();
    const QWidget *b = lower;
    // Climbs from lower to a sibling of a.
    while (b->parentWidget() != a->parentWidget())
        b = b->parentWidget();
    const QObjectList &stack = a->parentWidget()->children();
    // Children are kept in stacking order, so a later index is drawn over an earlier one.
    return stack.indexOf(a) > stack.indexOf(b);
}

// What `widget` paints over whatever lies below it, in `window`'s coordinates: a label without a
// background only its text, every other control its whole place.
QRect paintedArea(const QWidget *widget, const QWidget *window)
{
    const auto *label = qobject_cast<const QLabel *>(widget);
    QRect area = widget->rect();
    // A transparent label without a frame covers only its text. With no text it gets an empty
    // rectangle, which intersects nothing.
    if (label && !label->autoFillBackground() && label->frameShape() == QFrame::NoFrame) {
        const std::optional<Caption> caption = captionOf(label);
        area = caption ? caption->needed : QRect();
    }
    return {widget->mapTo(window, area.topLeft()), area.size()};
}

} // namespace

QStringList cutCaptions(const QWidget *window, const QList<const QWidget *> &contents)
{
    QStringList cut;
    // Reaches all descendants, not only direct children.
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (const QWidget *control : controls) {
        // A panel the window hides is laid out when it shows: its controls have no places yet.
        if (contents.contains(control) ||
            (control->parentWidget() && !control->parentWidget()->isVisibleTo(window) &&
             control->parentWidget() != window))
            continue;
        const std::optional<Caption> caption = captionOf(control);
        if (!caption)
            continue;
        // Example line: "OK: needs 40x16, has 30x16".
        if (!caption->room.contains(caption->needed)) {
            cut.append(u"%1: needs %2x%3, has %4x%5"_s.arg(caption->text)
                           .arg(caption->needed.width())
                           .arg(caption->needed.height())
                           .arg(caption->room.width())
                           .arg(caption->room.height()));
        }
        // Each ancestor clips it to its own place.
        for (const QWidget *outer = control->parentWidget(); outer && outer != window;
             outer = outer->parentWidget()) {
            // Maps the text into the ancestor's coordinates, so it can be checked against that
            // ancestor's rectangle.
            const QRect inOuter(control->mapTo(outer, caption->needed.topLeft()),
                                caption->needed.size());
            if (!outer->rect().contains(inOuter))
                cut.append(u"%1: beyond the edge of its %2"_s.arg(
                    caption->text, QString::fromLatin1(outer->metaObject()->className())));
        }
        // A hidden control still goes through the size checks above, but nothing can overlap it on
        // screen.
        if (!control->isVisibleTo(window))
            continue;
        const QRect text(control->mapTo(window, caption->needed.topLeft()), caption->needed.size());
        // Compares every visible control with this one; only those drawn over it can cut it.
        for (const QWidget *other : controls) {
            if (!other->isVisibleTo(window) || !drawnOver(other, control))
                continue;
            const QRect place = paintedArea(other, window);
            if (place.intersects(text))
                cut.append(u"%1: under a %2 at %3,%4"_s.arg(caption->text)
                               .arg(QString::fromLatin1(other->metaObject()->className()))
                               .arg(place.x())
                               .arg(place.y()));
        }
    }
    return cut;
}

void pinTestLanguage()
{
    // Settings go to the test folders before any window reads them.
    keepSettingsPrivate();
    // The static keeps the translator alive for the whole run, since the application does not own
    // installed translators. If no translation is found, nothing is installed.
    static const auto translation =
        torvane::translationFor(QLocale(qEnvironmentVariable("TORVANE_TEST_LOCALE", u"ja_JP"_s)));
    if (translation)
        QCoreApplication::installTranslator(translation.get());
}

void keepSettingsPrivate()
{
    // Test mode moves every writable location to Qt's test folders. Removing window.ini there
    // means each run starts with no window size kept.
    QStandardPaths::setTestModeEnabled(true);
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                  u"/window.ini"_s);
}
