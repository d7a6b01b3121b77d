#pragma once

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QObject>
#include <QRadioButton>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// The control of `window` named `name`, the name the window's design gives it ("Text1",
// "Option1_4", "Undo"). Stops the test program where the window has no such control of that kind:
// every later step of the test would work on nothing.
template<typename Control> Control *control(const QObject &window, const QString &name)
{
    auto *found = window.findChild<Control *>(name);
    if (!found)
        qFatal("%s has no %s named %s", window.metaObject()->className(),
               Control::staticMetaObject.className(), qPrintable(name));
    return found;
}

// The member `index` of the option group `group`: option(w, u"Option1", 4) is the button named
// "Option1_4".
inline QRadioButton *option(const QObject &window, QStringView group, int index)
{
    return control<QRadioButton>(window, group.toString() + u'_' + QString::number(index));
}

// What assistive tools are told a control is called: a menu's or a menu item's text, a combo
// box's own name (its interface on Unix names it by its current text, the box by relation), or
// the name its accessible interface gives.
inline QString accessibleName(QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object))
        return action->text();
    if (auto *menu = qobject_cast<QMenu *>(object))
        return menu->title();
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return combo->accessibleName();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The controls of `controls` (name, class) that `window` lacks, holds more than once under that
// name, holds as another kind, or gives no name in words to assistive tools; one line each.
inline QStringList misnamedControls(const QObject &window,
                                    const QList<std::pair<QString, const char *>> &controls)
{
    QStringList wrong;
    for (const auto &[name, kind] : controls) {
        const QList<QObject *> found = window.findChildren<QObject *>(name);
        if (found.size() != 1 || !found.first()->inherits(kind)) {
            wrong.append(name + u": " + QString::number(found.size()) + u" found");
            continue;
        }
        const QString said = accessibleName(found.first());
        if (std::none_of(said.begin(), said.end(), [](QChar c) { return c.isLetter(); }))
            wrong.append(name + u": named \"" + said + u'"');
    }
    return wrong;
}
