#include "workprogress.h"

#include "shell/shell.h"

#include <QCoreApplication>

#include <algorithm>
#include <climits>

namespace torvane {

WorkProgress::WorkProgress(QWidget *owner, const QString &label)
    : m_dialog(new QProgressDialog(label, QCoreApplication::translate("WorkProgress", "キャンセル"),
                                   0, 0, owner))
{
    m_dialog->setWindowTitle(programTitle);
    // No window may change what the work is working on while it lets events run.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(showAfter);
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
}

WorkProgress::~WorkProgress()
{
    delete m_dialog;
}

bool WorkProgress::update(qint64 done, qint64 total)
{
    if (m_cancelled || !m_dialog)
        return false;
    // A few updates a second are enough to see and to cancel, and to judge whether to show.
    if (m_sinceUpdate.isValid() && m_sinceUpdate.elapsed() < std::min(50, showAfter / 20) &&
        done < total)
        return true;
    m_sinceUpdate.start();
    // The dialog counts in int.
    const int scale = total > INT_MAX ? int(total / INT_MAX + 1) : 1;
    if (m_dialog->maximum() != int(total / scale))
        m_dialog->setMaximum(int(total / scale));
    // Once shown, the dialog lets events run here, its own Cancel button among them; its
    // modality keeps clicks away from the windows below.
    m_dialog->setValue(int(done / scale));
    m_cancelled = m_dialog->wasCanceled();
    return !m_cancelled;
}

} // namespace torvane
