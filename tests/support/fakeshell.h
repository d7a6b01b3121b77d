#pragma once

#include "shell/shell.h"

#include <QStringList>

#include <functional>

// Records what a window asked of the desktop and answers from what the test set.
class FakeShell : public torvane::Shell
{
public:
    QString pickFolder(QWidget *, const QString &title) override
    {
        folderTitles.append(title);
        return folderAnswer;
    }
    void openDocument(QWidget *, const QString &document) override { documents.append(document); }
    void showMessage(QWidget *, const QString &text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage(text);
    }
    QStringList pickOpenFiles(QWidget *, const QString &folder, const QString &filter,
                              const QString &current) override
    {
        openFileCalls.append({folder, filter, current});
        if (!openFilesAnswer.isEmpty())
            return openFilesAnswer;
        return openFileAnswer.isEmpty() ? QStringList() : QStringList{openFileAnswer};
    }
    QString pickSaveFile(QWidget *, const QString &folder, const QString &filter,
                         const QString &current) override
    {
        saveFileCalls.append({folder, filter, current});
        return saveFileAnswer;
    }
    std::optional<QString> askText(QWidget *, const QString &prompt,
                                   const QString &initial) override
    {
        questions.append({prompt, initial});
        if (textAnswers.isEmpty())
            return std::nullopt;
        return textAnswers.takeFirst();
    }
    bool confirm(QWidget *, const QString &question) override
    {
        questions.append({question});
        return confirmAnswer;
    }
    void startProgram(const QString &program, const QStringList &arguments) override
    {
        programs.append(program);
        programArguments.append(arguments);
    }

    QString folderAnswer;
    QString openFileAnswer;      // one file chosen
    QStringList openFilesAnswer; // several; answered instead of openFileAnswer when set
    QStringList folderTitles;
    QStringList documents;
    QStringList messages;
    std::function<void(const QString &)> onMessage;
    QList<QStringList> openFileCalls; // folder, filter, current
    QString saveFileAnswer;
    QList<QStringList> saveFileCalls; // folder, filter, current
    QStringList textAnswers;          // answered in turn; none left is a cancel
    bool confirmAnswer = true;
    QList<QStringList> questions; // prompt and initial text, or the question confirmed
    QStringList programs;
    QList<QStringList> programArguments;
};
