#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace torvane {

// Tells when a window of the program becomes its active window in the sense the windows act on:
// the active window moved to it from another window of the program, or it is shown for the first
// time. A dialog, message box, menu or drop-down list closing, or the user coming back from another
// application, is not an activation: otherwise every message would re-list the folder and every
// menu would tick the preview's rows again.
class ActivationTracker : public QObject
{
    Q_OBJECT

public:
    // Follows the application's focus window, and the first showing of each window.
    explicit ActivationTracker(QObject *parent = nullptr);

    // Feeds one change of the program's active window (nullptr: another application).
    void windowActivated(QWidget *window);

    static ActivationTracker &instance();

Q_SIGNALS:
    void activated(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_last;
};

} // namespace torvane
