#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

namespace torvane {

// Qt's progress dialog for a long piece of work done on the window's thread: it shows,
// modal for the whole program, with its Cancel button, only once the work looks like lasting more
// than about a second.
class WorkProgress
{
public:
    WorkProgress(QWidget *owner, const QString &label);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // Told by the work how far it is; false once the user has cancelled. Cheap enough to be told
    // for every file: the dialog is updated a few times a second.
    bool update(qint64 done, qint64 total);

    // How long work must look like lasting before the dialog shows (ms); tests set 0.
    static inline int showAfter = 1000;

private:
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_sinceUpdate;
    bool m_cancelled = false;
};

// Runs `work`, handing it the callback that tells the progress dialog; the dialog is gone again
// when its result comes back, before the window tells the user of it.
template<typename Work> auto withProgress(QWidget *owner, const QString &label, Work &&work)
{
    WorkProgress progress(owner, label);
    return work([&progress](qint64 done, qint64 total) { return progress.update(done, total); });
}

} // namespace torvane
