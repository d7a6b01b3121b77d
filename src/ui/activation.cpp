#include "activation.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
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
    qApp->installEventFilter(this);
}

bool ActivationTracker::eventFilter(QObject *watched, QEvent *event)
{
    // Until a window of the program has been activated, a window shown for the first time is
    // activated even where the focus does not come to it (no window manager, or one that keeps
    // the focus where the user was typing): otherwise the main window would show its folder box
    // over the listing of the folder the program was started in. After that, the focus decides.
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *window = static_cast<QWidget *>(watched);
    static const char shownBefore[] = "torvaneShownBefore";
    if (!window->isWindow() || window->property(shownBefore).toBool())
        return false;
    window->setProperty(shownBefore, true);
    QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(window)] {
        if (window && window->isVisible() && !m_last)
            windowActivated(window);
    });
    return false;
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
