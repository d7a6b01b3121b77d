#include "activation.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

namespace torvane {

ActivationTracker::ActivationTracker(QObject *parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (!window) {
            windowActivated(nullptr);
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == window) {
                windowActivated(widget);
                return;
            }
        }
    });
}

void ActivationTracker::windowActivated(QWidget *window)
{
    // Dialogs, message boxes, menus, drop-down lists and tool tips belong to the window they came
    // from; leaving the program and coming back changes nothing either.
    if (!window || window->windowType() != Qt::Window || qobject_cast<QDialog *>(window))
        return;
    if (window == m_last)
        return;
    m_last = window;
    Q_EMIT activated(window);
}

ActivationTracker &ActivationTracker::instance()
{
    static auto *tracker = new ActivationTracker(qApp);
    return *tracker;
}

} // namespace torvane
