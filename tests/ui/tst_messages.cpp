/*
 * Checks the Japanese messages that Messages builds from the results of rename runs, Undo, log
 * deletion, link repair and rename conflicts, comparing each against exact text. Data-driven slots
 * pair a result value with the expected string in their _data functions, and the matching slot
 * fetches both and compares them with one Messages call. Small helpers build RenameFailure and
 * PageRepair values from a name and an errno code through FsResult::fromErrno, so each reason text
 * follows from the code given. An empty expected string marks a result that needs no message.
 */
#include "linkrepair/linkrewriter.h"
#include "linkrepair/siterepair.h"
#include "ui/messages.h"
#include "workbench/conflicts.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QDir>
#include <QTest>

#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

class MessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void renameRun_data();
    void renameRun();
    void undo_data();
    void undo();
    void logDeletion();
    void linkRepair();
    void pagesRepaired_data();
    void pagesRepaired();
    void reasonsAreWords();
    void conflictsEachTheirOwnWords();
};

// Registering these result types lets QTest::addColumn and QFETCH carry them as row data.
Q_DECLARE_METATYPE(RenameRunResult)
Q_DECLARE_METATYPE(UndoResult)
Q_DECLARE_METATYPE(SiteRepair)

static RenameFailure failure(const QString &name, int code)
{
    // Pairs a file name with what FsResult::fromErrno makes of the errno code, so each row picks
    // its reason by code.
    return {name, FsResult::fromErrno(code)};
}

void MessagesTest::renameRun_data()
{
    QTest::addColumn<RenameRunResult>("result");
    QTest::addColumn<QString>("expected");

    RenameRunResult notStarted;
    // A result left at its defaults, never started, gives only the short error text.
    QTest::newRow("preview and listing differ") << notStarted << u"Error"_s;

    RenameRunResult clean;
    clean.started = true;
    clean.renamed = {u"a.txt"_s};
    // A started run with renames and no failures, stop or log problem needs no message, so the
    // expected text is empty.
    QTest::newRow("nothing to tell") << clean << QString();

    RenameRunResult two = clean;
    two.failures = {failure(u"a.txt"_s, EEXIST), failure(u"b.txt"_s, ENOENT)};
    // Each failed file gets one line of the same form whatever its errno, so EEXIST and ENOENT
    // read alike here.
    QTest::newRow("each failed file") << two << u"a.txt is not rename\nb.txt is not rename"_s;

    RenameRunResult many = clean;
    QStringList lines;
    // 25 failures: the first 10 are listed by name, and the remaining 25 - 10 = 15 are summed up
    // in one closing line that carries that count.
    for (int i = 0; i < 25; ++i) {
        many.failures.append(failure(u"f%1"_s.arg(i), ENOENT));
        if (i < 10)
            lines.append(u"f%1 is not rename"_s.arg(i));
    }
    lines.append(u"ほかに 15 個のファイルの名前を変えられませんでした。"_s);
    QTest::newRow("ten listed, the rest summed up") << many << lines.join(u'\n');

    RenameRunResult stopped = clean;
    // A stopping failure adds its file's line, then a sentence whose parenthesis carries the
    // reason for ENOSPC.
    stopped.stoppedBy = failure(u"c.txt"_s, ENOSPC);
    QTest::newRow("stopped")
        << stopped
        << u"c.txt is not rename\n"
           u"名前の変更をここで止めました（ディスクに空きがありません）。これより後のファイルはそのままです。"_s;

    RenameRunResult cancelled = clean;
    cancelled.failures = {failure(u"a.txt"_s, EEXIST)};
    // ECANCELED in stoppedBy gets its own closing sentence: it says the run was cancelled and
    // names c.txt as where the untouched files begin, after the earlier a.txt failure line.
    cancelled.stoppedBy = failure(u"c.txt"_s, ECANCELED);
    QTest::newRow("cancelled")
        << cancelled
        << u"a.txt is not rename\n"
           u"名前の変更を取り消しました。c.txt から後のファイルはそのままです。"_s;

    RenameRunResult unsynced = clean;
    // Only the log's file name, not its /x/ folder, appears in the message about a log that could
    // not be synced.
    unsynced.logPath = u"/x/Rename3.log"_s;
    unsynced.logSync = FsResult::fromErrno(EIO);
    QTest::newRow("log not on the disk")
        << unsynced << u"Rename3.log をディスクに書き込めませんでした（読み書きのエラーです）。"_s;
}

void MessagesTest::renameRun()
{
    QFETCH(RenameRunResult, result);
    QFETCH(QString, expected);
    QCOMPARE(Messages::renameRun(result), expected);
}

void MessagesTest::undo_data()
{
    QTest::addColumn<UndoResult>("result");
    QTest::addColumn<QString>("expected");

    UndoResult noLog;
    // With the status left at its default, the message names Rename.log without its folder.
    noLog.log = u"/x/Rename.log"_s;
    QTest::newRow("no log") << noLog << u"Ther is no Rename.log\r\n Undo is Failure"_s;

    UndoResult unreadable = noLog;
    unreadable.status = UndoResult::LogUnreadable;
    // An unreadable log puts the EACCES reason in parentheses after the file name.
    unreadable.problem = FsResult::fromErrno(EACCES);
    QTest::newRow("log unreadable")
        << unreadable << u"Rename.log を読めません（アクセスが許可されていません）。"_s;

    UndoResult done = noLog;
    done.status = UndoResult::Done;
    done.restored = {u"a.jpg"_s};
    // Everything restored and the log deleted leaves nothing to say.
    done.logDeleted = true;
    QTest::newRow("all back") << done << QString();

    UndoResult left = noLog;
    left.status = UndoResult::Done;
    // Four entries show how the text depends on which names are present: both names give a
    // cannot-restore line, an empty second name gives a cannot-read-the-record line for the first
    // name, and both empty give an unreadable-record line with no name; a closing line says the
    // rest stays in Rename.log.
    left.left = {{u"X2.jpg"_s, u"/x/b.jpg"_s, FsResult::fromErrno(EEXIST)},
                 {u"X3.jpg"_s, QString(), FsResult::fromErrno(EILSEQ)},
                 {u"X4.jpg"_s, u"/x/d.jpg"_s, FsResult::fromErrno(ENOENT)},
                 {QString(), QString(), FsResult::fromErrno(EILSEQ)}};
    QTest::newRow("entries stay")
        << left
        << u"X2.jpg を /x/b.jpg に戻せません（同じ名前のものがすでにあります）。\n"
           u"X3.jpg の記録を読めません（ログの文字コードで書けない文字があります）。\n"
           u"X4.jpg を /x/d.jpg に戻せません（見つかりません）。\n"
           u"読めない記録があります（ログの文字コードで書けない文字があります）。\n"
           u"戻せなかったファイルの記録は Rename.log に残してあります。"_s;

    UndoResult whole = left;
    // Cut to its first entry and with kept set to EROFS, the closing line changes to say the log
    // was kept as it was, with the reason for the read-only drive.
    whole.left.resize(1);
    whole.kept = FsResult::fromErrno(EROFS);
    QTest::newRow("log kept whole")
        << whole
        << u"X2.jpg を /x/b.jpg に戻せません（同じ名前のものがすでにあります）。\n"
           u"Rename.log は元のまま残してあります（読み取り専用のドライブです）。"_s;
}

void MessagesTest::undo()
{
    QFETCH(UndoResult, result);
    QFETCH(QString, expected);
    QCOMPARE(Messages::undo(result), expected);
}

void MessagesTest::logDeletion()
{
    LogDeletion deletion;
    deletion.deleted = {u"Rename.log"_s};
    // With only the deleted list filled there is no message.
    QCOMPARE(Messages::logDeletion(deletion), QString());
    // A failed deletion gives one line with the log's name and the EISDIR reason.
    deletion.failed = {{u"Rename2.log"_s, QString(), FsResult::fromErrno(EISDIR)}};
    QCOMPARE(Messages::logDeletion(deletion),
             u"Rename2.log を削除できません（フォルダーです）。"_s);
}

void MessagesTest::linkRepair()
{
    LinkRepairResult result;
    result.hits = 3;
    // With no skipped lines, unwritable names or failure, only the count of repaired places has
    // text; the other two messages are empty.
    QCOMPARE(Messages::repaired(result), u"3ヶ所修正しました。"_s);
    QCOMPARE(Messages::linksLeftOut(result), QString());
    QCOMPARE(Messages::linkRepairFailure(result), QString());

    result.skippedLines = 2;
    result.encoding = "CP932";
    result.unwritableNames = {u"😀.jpg"_s, u"♯.png"_s};
    // Skipped lines and unwritable names give one line each; the encoding name appears in
    // parentheses and the names are joined with a comma and a space.
    QCOMPARE(Messages::linksLeftOut(result),
             u"文字コードとして正しくない 2 行は変更していません。\n"
             u"ページの文字コード (CP932) で書けない名前は置き換えていません: 😀.jpg, ♯.png"_s);

    // A failure while creating the work file names failedPath and puts the reason on its own line,
    // unlike the page list below where it follows on the same line.
    result.failure = LinkRepairResult::Failure::CreateWork;
    result.failedPath = u"/site/index.htmlBk"_s;
    result.failedResult = FsResult::fromErrno(EACCES);
    // Paths are shown with the separator of the system the user is on.
    QCOMPARE(
        Messages::linkRepairFailure(result),
        QDir::toNativeSeparators(
            u"作業ファイル「/site/index.htmlBk」を作れません。\n（アクセスが許可されていません）"_s));
}

static PageRepair page(const QString &path, qint64 hits)
{
    // The second member starts from a default LinkRepairResult, so a page made here has no
    // failure, no skipped lines and no unwritable names.
    PageRepair repair{path, {}};
    repair.result.hits = hits;
    return repair;
}

static PageRepair failedPage(const QString &path, LinkRepairResult::Failure failure,
                             const QString &failedPath, int code)
{
    PageRepair repair{path, {}};
    repair.result.failure = failure;
    repair.result.failedPath = failedPath;
    // A failed page carries no hits, so it adds nothing to the repaired total.
    repair.result.failedResult = FsResult::fromErrno(code);
    return repair;
}

static PageRepair leftOutPage(const QString &path, qint64 hits, qint64 skippedLines)
{
    PageRepair repair = page(path, hits);
    // Skipped lines on an otherwise repaired page put it among the pages with links left out.
    repair.result.skippedLines = skippedLines;
    return repair;
}

void MessagesTest::pagesRepaired_data()
{
    QTest::addColumn<SiteRepair>("repair");
    QTest::addColumn<QString>("expected");
    using Failure = LinkRepairResult::Failure;

    // The total is summed over pages: 3 + 4 = 7.
    QTest::newRow("every page repaired")
        << SiteRepair{{page(u"/site/a.html"_s, 3), page(u"/site/b.html"_s, 4)}}
        << u"7ヶ所修正しました。"_s;

    PageRepair unwritable = leftOutPage(u"/site/c.html"_s, 1, 2);
    unwritable.result.encoding = "SHIFT_JIS";
    unwritable.result.unwritableNames = {u"😀.jpg"_s};
    // Hits come to 2 + 1 = 3, counting the left-out page c.html. The failed pages b.html and
    // d.html are listed in page order after a blank line, each with its reason on the same line,
    // and then a block headed by c.html's path gives its left-out lines.
    QTest::newRow("failed pages, then links left out")
        << SiteRepair{{page(u"/site/a.html"_s, 2),
                       failedPage(u"/site/b.html"_s, Failure::CreateWork, u"/site/b.htmlBk"_s,
                                  EACCES),
                       unwritable,
                       failedPage(u"/site/d.html"_s, Failure::Open, u"/site/d.html"_s, ENOENT)}}
        << u"3ヶ所修正しました。\n\n"
           u"修正できなかった 2 ページは元のままです。\n"
           u"作業ファイル「/site/b.htmlBk」を作れません。（アクセスが許可されていません）\n"
           u"「/site/d.html」を開けません。（見つかりません）\n\n"
           u"「/site/c.html」：\n"
           u"文字コードとして正しくない 2 行は変更していません。\n"
           u"ページの文字コード (SHIFT_JIS) で書けない名前は置き換えていません: 😀.jpg"_s;

    // The second SiteRepair member lists pages never reached; its two paths give the count in the
    // cancellation sentence that follows the total.
    QTest::newRow("cancelled after a failure")
        << SiteRepair{{page(u"/site/a.html"_s, 2),
                       failedPage(u"/site/b.html"_s, Failure::Open, u"/site/b.html"_s, ENOENT)},
                      {u"/site/c.html"_s, u"/site/d.html"_s}}
        << u"2ヶ所修正しました。\n取り消したので、残りの 2 ページは元のままです。\n\n"
           u"修正できなかった 1 ページは元のままです。\n"
           u"「/site/b.html」を開けません。（見つかりません）"_s;

    // No page repaired still reports a total of 0, and each failure kind has its own wording:
    // EFBIG on read, EISDIR on removing the old backup.
    QTest::newRow("every page failed")
        << SiteRepair{{failedPage(u"/site/a.html"_s, Failure::Read, u"/site/a.html"_s, EFBIG),
                       failedPage(u"/site/b.html"_s, Failure::RemoveBackup, u"/site/b.htmlBKR"_s,
                                  EISDIR)}}
        << u"0ヶ所修正しました。\n\n"
           u"修正できなかった 2 ページは元のままです。\n"
           u"「/site/a.html」を読めません。（大きすぎます）\n"
           u"以前のバックアップ「/site/b.htmlBKR」を削除できません。（フォルダーです）"_s;

    SiteRepair manyFailed{{page(u"/site/index.html"_s, 5)}};
    // The trailing newline in the first entry makes the blank line once the list is joined with
    // newlines.
    QStringList failedLines{u"5ヶ所修正しました。\n"_s,
                            u"修正できなかった 13 ページは元のままです。"_s};
    // 13 failed pages: the heading counts all 13, 10 are listed, and 13 - 10 = 3 are summed up at
    // the end.
    for (int i = 0; i < 13; ++i) {
        const QString path = u"/site/p%1.html"_s.arg(i);
        manyFailed.pages.append(failedPage(path, Failure::Open, path, ENOENT));
        if (i < 10)
            failedLines.append(u"「%1」を開けません。（見つかりません）"_s.arg(path));
    }
    failedLines.append(u"ほかに 3 ページを修正できませんでした。"_s);
    QTest::newRow("ten failed pages listed, the rest summed up")
        << manyFailed << failedLines.join(u'\n');

    SiteRepair manyLeftOut;
    QStringList leftOutLines{u"12ヶ所修正しました。\n"_s};
    // 12 pages with one hit and one skipped line each: the total is 12, 10 pages get a header and
    // a line, and the other 2 are summed up.
    for (int i = 0; i < 12; ++i) {
        const QString path = u"/site/p%1.html"_s.arg(i);
        manyLeftOut.pages.append(leftOutPage(path, 1, 1));
        if (i < 10)
            leftOutLines +=
                {u"「%1」："_s.arg(path), u"文字コードとして正しくない 1 行は変更していません。"_s};
    }
    leftOutLines.append(u"ほかに 2 ページにも置き換えていないリンクがあります。"_s);
    QTest::newRow("ten pages with links left out listed, the rest summed up")
        << manyLeftOut << leftOutLines.join(u'\n');
}

void MessagesTest::pagesRepaired()
{
    QFETCH(SiteRepair, repair);
    QFETCH(QString, expected);
    // The expected text is converted as a whole, since Messages shows paths with native
    // separators.
    QCOMPARE(Messages::pagesRepaired(repair), QDir::toNativeSeparators(expected));
}

void MessagesTest::reasonsAreWords()
{
    // Whatever the locale, a reason is Japanese words, never the system's English text.
    for (int code : {EACCES, EPERM, EROFS, ENOSPC, EDQUOT, EEXIST, ENOENT, ENOTDIR, EISDIR, EINVAL,
                     ENAMETOOLONG, EBUSY, ELOOP, EILSEQ, EXDEV, ESTALE, EIO, EPIPE}) {
        // U+3000 starts the CJK symbols block, so a first character at or above it rules out text
        // that opens with ASCII or Latin letters.
        const QString reason = Messages::reason(FsResult::fromErrno(code));
        QVERIFY(!reason.isEmpty());
        QVERIFY2(reason.front().unicode() >= 0x3000, qPrintable(reason));
    }
    // Success has no reason text.
    QCOMPARE(Messages::reason(FsResult::success()), QString());
}

void MessagesTest::conflictsEachTheirOwnWords()
{
    QSet<QString> texts;
    for (const Conflict reason :
         {Conflict::SameName, Conflict::NameTaken, Conflict::BadName, Conflict::TooLong,
          Conflict::LogName, Conflict::NotLoggable, Conflict::KeptAsLog})
        texts.insert(Messages::conflict({reason, 4}));
    texts.insert(Messages::conflict({Conflict::NameTaken, -1}));
    QCOMPARE(texts.size(), 8);
    QVERIFY(!texts.contains(QString()));
    // The line given as 4 is shown one higher, as 5, in one of the texts.
    QVERIFY(texts.contains(u"5 行目と同じ名前になります"_s));
    // A default Conflict and a count of 0 both give empty text.
    QCOMPARE(Messages::conflict({}), QString());
    QCOMPARE(Messages::conflictCount(0), QString());
    QCOMPARE(Messages::conflictCount(12), u"12 件の新しい名前は使えません（理由は行のヒントに）"_s);
}

QTEST_GUILESS_MAIN(MessagesTest)
#include "tst_messages.moc"
