#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace torvane {

// What the windows ask of the desktop: a folder, a file to open, a message, a document or a
// program started. Windows receive one; tests give them a fake that records and answers.
class Shell
{
public:
    virtual ~Shell() = default;

    // Lets the user choose a folder; its full path, or empty text when the user cancels.
    virtual QString pickFolder(QWidget *owner, const QString &title) = 0;
    // Opens a document beside the program with the program registered for its type. Reports
    // nothing: a missing document shows nothing.
    virtual void openDocument(QWidget *owner, const QString &document) = 0;
    // A modal message with the program's title and an OK button only.
    virtual void showMessage(QWidget *owner, const QString &text) = 0;
    // The open-file dialog, starting in `folder` with `current` chosen; the full paths of the
    // files chosen (one or several), or none when the user cancels. `filter` is
    // "description|*.a;*.b".
    virtual QStringList pickOpenFiles(QWidget *owner, const QString &folder, const QString &filter,
                                      const QString &current) = 0;
    // The save-file dialog, as pickOpenFiles; the full path chosen, or empty text.
    virtual QString pickSaveFile(QWidget *owner, const QString &folder, const QString &filter,
                                 const QString &current) = 0;
    // Asks for a line of text, `initial` filled in; the text given, or none when the user cancels.
    virtual std::optional<QString> askText(QWidget *owner, const QString &prompt,
                                           const QString &initial) = 0;
    // A question answered with Yes or No; Yes is true.
    virtual bool confirm(QWidget *owner, const QString &question) = 0;
    // Starts a program of this program's own folder without waiting for it; failures are ignored.
    virtual void startProgram(const QString &program, const QStringList &arguments) = 0;
};

// The real one: Qt's dialogs, message box and desktop services.
class SystemShell : public Shell
{
public:
    QString pickFolder(QWidget *owner, const QString &title) override;
    void openDocument(QWidget *owner, const QString &document) override;
    void showMessage(QWidget *owner, const QString &text) override;
    QStringList pickOpenFiles(QWidget *owner, const QString &folder, const QString &filter,
                              const QString &current) override;
    QString pickSaveFile(QWidget *owner, const QString &folder, const QString &filter,
                         const QString &current) override;
    std::optional<QString> askText(QWidget *owner, const QString &prompt,
                                   const QString &initial) override;
    bool confirm(QWidget *owner, const QString &question) override;
    void startProgram(const QString &program, const QStringList &arguments) override;
};

// The program's title, shown on messages.
inline const QString programTitle = QStringLiteral("Torvane");

// A filter "description|*.a;*.b" as Qt's file dialog takes it, patterns matching any letter case.
QString qtFileFilter(const QString &filter);

// A path beside the program's executable.
QString besideProgram(const QString &name);

} // namespace torvane
