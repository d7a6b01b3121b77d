/*
 * Turns the result structs of the rename run, undo, log deletion, row conflicts and link repair
 * into translated texts, each through tr. reason turns a file error code into a phrase, and the
 * other methods put that phrase in parentheses after what failed. Lists of files or pages show at
 * most listedLines entries, followed by one line that counts the rest. A method returns an empty
 * text when there is nothing to report. File names from the core go through showKeptBytes before
 * they are shown.
 */
#include "messages.h"

#include "linkrepair/linkrewriter.h"
#include "linkrepair/siterepair.h"
#include "platform/filesystem.h"
#include "platform/textcodec.h"
#include "workbench/conflicts.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace torvane {

namespace {

// Most lines one message lists before it sums up the rest.
constexpr qsizetype listedLines = 10;

// Gives only the last part of a path, so the log is named without its folder.
QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString Messages::reason(const FsResult &result)
{
    switch (result.code) {
    // Code 0 means no error, so callers can append a reason only when this text is not empty.
    case 0:
        return {};
    case EACCES:
    case EPERM:
        return tr("アクセスが許可されていません");
    case EROFS:
        return tr("読み取り専用のドライブです");
    case ENOSPC:
        return tr("ディスクに空きがありません");
    case EDQUOT:
        return tr("ディスクの使用量の上限に達しています");
    case EEXIST:
    case ENOTEMPTY:
        return tr("同じ名前のものがすでにあります");
    case ENOENT:
        return tr("見つかりません");
    case ENOTDIR:
        return tr("フォルダーではありません");
    case EISDIR:
        return tr("フォルダーです");
    case EINVAL:
        return tr("使えない名前か、ファイルではありません");
    case ENAMETOOLONG:
        return tr("名前が長すぎます");
    case EBUSY:
    case ETXTBSY:
        return tr("使用中です");
    case ELOOP:
        return tr("シンボリックリンクです");
    case EILSEQ:
        return tr("ログの文字コードで書けない文字があります");
    case EXDEV:
        return tr("ログのフォルダーの外を指しています");
    case ESTALE:
        return tr("ほかのプログラムが変更しました");
    case EIO:
        return tr("読み書きのエラーです");
    case EFBIG:
        return tr("大きすぎます");
    case ECANCELED:
        return tr("取り消しました");
    default:
        // Any code not listed above is shown as its number, so the text is never empty for a
        // failure.
        return tr("システムのエラー %1").arg(result.code);
    }
}

QString Messages::renameRun(const RenameRunResult &result)
{
    if (!result.started)
        return tr("Error");
    // A QString, not a builder that would outlive the translated text.
    const auto notRenamed = [](const QString &name) -> QString {
        return name + tr(" is not rename");
    };
    QStringList lines;
    const qsizetype count = result.failures.size();
    // Lists the first listedLines failures. For example, 13 failures give 10 named lines and then
    // the line that counts the 3 others.
    for (qsizetype i = 0; i < count && i < listedLines; ++i)
        lines.append(notRenamed(showKeptBytes(result.failures[i].formerName)));
    if (count > listedLines)
        lines.append(
            tr("ほかに %1 個のファイルの名前を変えられませんでした。").arg(count - listedLines));
    // A cancelled run names the file it stopped at with no reason. Any other stop also names that
    // file as not renamed and adds the reason the run stopped there.
    if (result.stoppedBy && result.stoppedBy->result.code == ECANCELED) {
        lines.append(tr("名前の変更を取り消しました。%1 から後のファイルはそのままです。")
                         .arg(showKeptBytes(result.stoppedBy->formerName)));
    } else if (result.stoppedBy) {
        lines.append(notRenamed(showKeptBytes(result.stoppedBy->formerName)));
        lines.append(tr("名前の変更をここで止めました（%1）。これより後のファイルはそのままです。")
                         .arg(reason(result.stoppedBy->result)));
    }
    // The log's sync result is tested as a truth value; when it is false, its code gives the
    // reason, and only the log's file name is shown.
    if (!result.logSync)
        lines.append(tr("%1 をディスクに書き込めませんでした（%2）。")
                         .arg(fileName(result.logPath), reason(result.logSync)));
    return lines.join(u'\n');
}

QString Messages::conflict(const RowConflict &conflict)
{
    switch (conflict.reason) {
    case Conflict::None:
        return {};
    case Conflict::SameName:
        // by is a zero-based row index, and rows are shown counting from 1; by 4 names row 5.
        return tr("%1 行目と同じ名前になります").arg(conflict.by + 1);
    case Conflict::NameTaken:
        // A non-negative by means a row of the list that keeps this name. Otherwise the name
        // belongs to something that is not in the list.
        if (conflict.by >= 0)
            return tr("%1 行目のファイルがこの名前のまま残ります").arg(conflict.by + 1);
        return tr("同じ名前のファイルかフォルダーがすでにあります");
    case Conflict::BadName:
        // The two texts list different forbidden names, and refusesPrintableNames picks which one
        // applies here.
        if (refusesPrintableNames())
            return tr(
                "ファイル名に使えない名前です（空、「\\ / : * ? \" < > |」、末尾の「.」や空白、CON "
                "など）");
        return tr("ファイル名に使えない名前です（空、「/」、「.」、「..」など）");
    case Conflict::TooLong:
        return tr("名前が長すぎます");
    case Conflict::LogName:
        return tr("RenameLog と同じ形の名前にはできません");
    case Conflict::NotLoggable:
        return tr("RenameLog に書けない名前です（「=」、末尾の空白、改行、RenameLog の文字コードに"
                  "ない文字など）。RenameLog をつけなければ変えられます");
    case Conflict::KeptAsLog:
        return tr("RenameLog として扱うファイルなので名前は変えません");
    case Conflict::Missing:
        return tr("ファイルが見つかりません");
    case Conflict::Hidden:
        return tr("名前が「.」で始まり、隠しファイルになります");
    case Conflict::Awkward:
        return awkwardName();
    case Conflict::Unread:
        return tr("タグを読んでいます");
    case Conflict::NoValue:
        return tr("ルールのタグ（撮影日時、曲名など）がこのファイルにありません");
    }
    // Reached only for a value that none of the cases names.
    return {};
}

QString Messages::awkwardName()
{
    return tr("改行やタブ、末尾の空白や「.」、Windows で使えない文字 (\\ : * ? \" < > |) "
              "があり、ほかのシステムでは使えないことがあります。変換ルールの「使える名前に整える」"
              "で直せます");
}

QString Messages::keptBytes()
{
    return tr("名前に UTF-8 でないバイトがあります（\\xE9 "
              "のように表示）。名前はそのバイトのまま変更、記録、"
              "取り消しができます");
}

QString Messages::conflictCount(qsizetype rows)
{
    // Zero rows gives no text, so the count disappears once every row is usable.
    if (rows == 0)
        return {};
    return tr("%1 件の新しい名前は使えません（理由は行のヒントに）").arg(rows);
}

QString Messages::refusedRowCount(qsizetype rows)
{
    // Unlike conflictCount, this gives a text even for zero rows.
    return tr("%1 件の新しい名前は使えません（理由は各行に）").arg(rows);
}

QString Messages::noKanjiDictionary(const QString &folder)
{
    return tr("漢字の読みの辞書を開けません（%1）。漢字はそのまま残ります")
        .arg(QDir::toNativeSeparators(folder));
}

QString Messages::folderNotOpened(const QString &folder, const FsResult &result)
{
    return tr("フォルダー「%1」を開けません（%2）")
        .arg(QDir::toNativeSeparators(folder), reason(result));
}

QString Messages::undo(const UndoResult &result)
{
    // Each status other than Done is reported as a single sentence, and no list of files follows
    // it.
    switch (result.status) {
    case UndoResult::NoLog:
        return tr("Ther is no Rename.log\r\n Undo is Failure");
    case UndoResult::LogUnreadable:
        return logUnreadable(result.log, result.problem);
    case UndoResult::FolderUnreadable:
        return tr("フォルダー %1 を読めません（%2）。")
            .arg(QFileInfo(result.log).path(), reason(result.problem));
    case UndoResult::Done:
        break;
    }
    // A finished undo that left nothing behind has nothing to report.
    if (result.left.isEmpty())
        return {};
    QStringList lines;
    const qsizetype count = result.left.size();
    for (qsizetype i = 0; i < count && i < listedLines; ++i) {
        const UndoLeft &left = result.left[i];
        // An entry with no name stands for a record that could not be read at all. An entry with a
        // name but no former path stands for a record that was read only in part. Any other entry
        // is a file that could not be put back.
        if (left.name.isEmpty())
            lines.append(tr("読めない記録があります（%1）。").arg(reason(left.result)));
        else if (left.formerPath.isEmpty())
            lines.append(tr("%1 の記録を読めません（%2）。")
                             .arg(showKeptBytes(left.name), reason(left.result)));
        else
            lines.append(tr("%1 を %2 に戻せません（%3）。")
                             .arg(showKeptBytes(left.name), showKeptBytes(left.formerPath),
                                  reason(left.result)));
    }
    if (count > listedLines)
        lines.append(tr("ほかに %1 個のファイルを戻せませんでした。").arg(count - listedLines));
    // kept is tested as a truth value. When it is true, the log holds the records of the files
    // that were not restored. When it is false, the log was left unchanged, and kept's code gives
    // the reason.
    if (result.kept)
        lines.append(
            tr("戻せなかったファイルの記録は %1 に残してあります。").arg(fileName(result.log)));
    else
        lines.append(tr("%1 は元のまま残してあります（%2）。")
                         .arg(fileName(result.log), reason(result.kept)));
    return lines.join(u'\n');
}

QString Messages::logDeletion(const LogDeletion &result)
{
    QStringList lines;
    // Every failure is listed, with no limit, so no failures give an empty text.
    for (const UndoLeft &failed : result.failed)
        lines.append(tr("%1 を削除できません（%2）。")
                         .arg(showKeptBytes(failed.name), reason(failed.result)));
    return lines.join(u'\n');
}

QString Messages::logUnreadable(const QString &log, const FsResult &problem)
{
    return tr("%1 を読めません（%2）。").arg(fileName(log), reason(problem));
}

QString Messages::noRenameLog()
{
    return tr("renamelog がありません。");
}

QString Messages::fileLost()
{
    return tr("FileLost");
}

QString Messages::placesRepaired(qint64 hits)
{
    return tr("%1ヶ所修正しました。").arg(hits);
}

QString Messages::repaired(const LinkRepairResult &result)
{
    return placesRepaired(result.hits);
}

QString Messages::linksLeftOut(const LinkRepairResult &result)
{
    QStringList lines;
    if (result.skippedLines > 0)
        lines.append(
            tr("文字コードとして正しくない %1 行は変更していません。").arg(result.skippedLines));
    if (!result.unwritableNames.isEmpty())
        lines.append(tr("ページの文字コード (%1) で書けない名前は置き換えていません: ")
                         .arg(QString::fromLatin1(result.encoding)) +
                     showKeptBytes(result.unwritableNames.join(u", ")));
    return lines.join(u'\n');
}

QString Messages::failedStep(const LinkRepairResult &result)
{
    using Failure = LinkRepairResult::Failure;
    QString what;
    switch (result.failure) {
    case Failure::None:
        return {};
    case Failure::Open:
        what = tr("「%1」を開けません。");
        break;
    case Failure::Read:
        what = tr("「%1」を読めません。");
        break;
    case Failure::RemoveLeftover:
        what = tr("前回の作業ファイル「%1」を削除できません。");
        break;
    case Failure::CreateWork:
        what = tr("作業ファイル「%1」を作れません。");
        break;
    case Failure::WriteWork:
        what = tr("作業ファイル「%1」に書き込めません。");
        break;
    case Failure::RemoveBackup:
        what = tr("以前のバックアップ「%1」を削除できません。");
        break;
    case Failure::MakeBackup:
        what = tr("バックアップ「%1」を作れません。");
        break;
    case Failure::Replace:
        what = tr("「%1」を書き換えられません。");
        break;
    }
    // The chosen sentence has one placeholder, which is filled with the failed file in the
    // platform's separators.
    return what.arg(QDir::toNativeSeparators(result.failedPath));
}

QString Messages::linkRepairFailure(const LinkRepairResult &result)
{
    QString text = failedStep(result);
    // The reason goes on a new line in full-width parentheses, and only when there is both a step
    // and a reason.
    if (const QString why = reason(result.failedResult); !text.isEmpty() && !why.isEmpty())
        text += u"\n（" + why + u'）';
    return text;
}

QString Messages::totalRepaired(const SiteRepair &repair)
{
    return placesRepaired(repair.hits());
}

QString Messages::pagesRepaired(const SiteRepair &repair)
{
    // The first section is always the total; the sections are joined by blank lines.
    QStringList sections{totalRepaired(repair)};
    if (!repair.notReached.isEmpty())
        sections.first() +=
            u'\n' +
            tr("取り消したので、残りの %1 ページは元のままです。").arg(repair.notReached.size());

    // One line a page, so that many failures stay readable.
    QStringList failed;
    qsizetype failures = 0;
    for (const PageRepair &page : repair.pages) {
        // failures is counted only for failed pages, because of the short-circuit. It goes on
        // counting past listedLines, so the summary can still give the full count. For example, 12
        // failed pages give 10 lines and then "2 more".
        if (page.result.ok() || ++failures > listedLines)
            continue;
        QString line = failedStep(page.result);
        if (const QString why = reason(page.result.failedResult); !why.isEmpty())
            line += u'（' + why + u'）';
        failed.append(line);
    }
    if (failures > 0) {
        // The heading is added before the listed lines only after the loop, once the full count of
        // failures is known.
        failed.prepend(tr("修正できなかった %1 ページは元のままです。").arg(failures));
        if (failures > listedLines)
            failed.append(
                tr("ほかに %1 ページを修正できませんでした。").arg(failures - listedLines));
        sections.append(failed.join(u'\n'));
    }

    QStringList leftOut;
    qsizetype pagesLeftOut = 0;
    for (const PageRepair &page : repair.pages) {
        // Only pages that were repaired can have links left out. A failed page is already reported
        // in the section above.
        const QString left = page.result.ok() ? linksLeftOut(page.result) : QString();
        if (left.isEmpty() || ++pagesLeftOut > listedLines)
            continue;
        leftOut.append(tr("「%1」：").arg(QDir::toNativeSeparators(page.page)) + u'\n' + left);
    }
    if (pagesLeftOut > listedLines)
        leftOut.append(tr("ほかに %1 ページにも置き換えていないリンクがあります。")
                           .arg(pagesLeftOut - listedLines));
    if (!leftOut.isEmpty())
        sections.append(leftOut.join(u'\n'));
    return sections.join(u"\n\n");
}

QString Messages::chosenPages(const QStringList &pages)
{
    // The count comes first, then every chosen page separated by semicolons.
    return tr("%1 ページ: %2").arg(QString::number(pages.size()), pages.join(u"; "));
}

} // namespace torvane
