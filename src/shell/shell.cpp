/*
 * Implements the desktop side of Shell with Qt's file and input dialogs, message boxes, desktop
 * services and QProcess, plus two helpers that other code also uses. qtFileFilter turns the
 * pipe-separated filter text into Qt's ";;" list, with each pattern made to match either letter
 * case by anyCase. pickOpenFiles and pickSaveFile share one dialog routine that applies that
 * filter. Documents and programs are found only through besideProgram, in the executable's folder,
 * and are quietly skipped when the file is absent or cannot be run.
 */
#include "shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

namespace torvane {

namespace {

// "*.htm" -> "*.[hH][tT][mM]": the dialog matches letter case on this platform, and pages are
// named in any case (the renamer itself makes page.Html).
QString anyCase(const QString &pattern)
{
    QString out;
    for (const QChar c : pattern) {
        // Only letters with distinct cases become bracket classes; caseless letters such as kana
        // or kanji, digits and wildcards are copied unchanged, so "*.Htm" gives "*.[hH][tT][mM]".
        if (c.isLetter() && c.toLower() != c.toUpper())
            out += u'[' + c.toLower() + c.toUpper() + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

QString qtFileFilter(const QString &filter)
{
    // "description|pattern;pattern|description|pattern..." as the common dialogs take it.
    const QStringList pieces = filter.split(u'|');
    QStringList filters;
    // Pieces pair up as description and patterns, and a trailing description with no patterns is
    // dropped. For example, "HyperTextMarkup|*.htm;*.html" gives "HyperTextMarkup (*.[hH][tT][mM]
    // *.[hH][tT][mM][lL])", and an empty filter gives empty text.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
        // Empty entries, as in "*.a;;*.b" or a trailing ';', are skipped rather than becoming
        // empty patterns.
        QStringList patterns = pieces[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns)
            pattern = anyCase(pattern.trimmed());
        filters.append(pieces[i] + u" (" + patterns.join(u' ') + u')');
    }
    return filters.join(u";;");
}

QString besideProgram(const QString &name)
{
    // applicationDirPath has no trailing separator, so one is added here.
    return QCoreApplication::applicationDirPath() + u'/' + name;
}

QString SystemShell::pickFolder(QWidget *owner, const QString &title)
{
    // No folder preselected; the tree starts at the top.
    return QFileDialog::getExistingDirectory(owner, title, QString(), QFileDialog::ShowDirsOnly);
}

void SystemShell::openDocument(QWidget *, const QString &document)
{
    // From beside the program, never from the current folder.
    const QString path = besideProgram(document);
    // A missing document, or a folder of that name, opens nothing and reports nothing.
    if (QFileInfo(path).isFile())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SystemShell::showMessage(QWidget *owner, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, programTitle, text, QMessageBox::Ok, owner);
    box.exec();
}

namespace {

// The files chosen in a file dialog for opening or saving, or none when the user cancels.
QStringList pickFiles(QWidget *owner, const QString &folder, const QString &filter,
                      const QString &current, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner, QString(), folder, qtFileFilter(filter));
    // The list shows only each description, not the bracketed case patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(mode);
    // Open takes one or more existing files; save accepts a name that does not exist yet.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFiles
                                                       : QFileDialog::AnyFile);
    if (!current.isEmpty())
        dialog.selectFile(current);
    // A cancelled dialog gives an empty list, which pickSaveFile turns into empty text.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QStringList SystemShell::pickOpenFiles(QWidget *owner, const QString &folder, const QString &filter,
                                       const QString &current)
{
    return pickFiles(owner, folder, filter, current, QFileDialog::AcceptOpen);
}

QString SystemShell::pickSaveFile(QWidget *owner, const QString &folder, const QString &filter,
                                  const QString &current)
{
    // value(0) gives empty text when the list is empty.
    return pickFiles(owner, folder, filter, current, QFileDialog::AcceptSave).value(0);
}

std::optional<QString> SystemShell::askText(QWidget *owner, const QString &prompt,
                                            const QString &initial)
{
    bool given = false;
    const QString text =
        QInputDialog::getText(owner, programTitle, prompt, QLineEdit::Normal, initial, &given);
    // given is false only on cancel; an accepted empty line is returned as empty text, not as
    // none.
    if (!given)
        return std::nullopt;
    return text;
}

bool SystemShell::confirm(QWidget *owner, const QString &question)
{
    // Any answer other than Yes, including closing the box, counts as false.
    return QMessageBox::question(owner, programTitle, question) == QMessageBox::Yes;
}

void SystemShell::startProgram(const QString &program, const QStringList &arguments)
{
    const QString path = besideProgram(program);
    // The program runs with this program's folder as its working folder, and the result of
    // startDetached is not checked.
    if (QFileInfo(path).isExecutable())
        QProcess::startDetached(path, arguments, QCoreApplication::applicationDirPath());
}

} // namespace torvane
