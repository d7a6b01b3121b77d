/*
 * Runs the command-line program as a child process over temporary folders and checks its exit
 * code, its text or JSON answer and what the folder holds afterwards. cli() starts the program,
 * directly or behind a runner such as setpriv or sh, and collects its exit code and both output
 * streams; jsonRows() turns a --json answer into rows keyed by current name. Each test builds its
 * files, calls preview, run, undo or repair-links, then compares names and contents. Across the
 * tests, exit 0 means all done, 1 means some row was refused, failed or left by a stop, and 2
 * means bad input with nothing changed.
 */
#include "platform/filesystem.h"
#include "platform/textcodec.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/presets.h"
#ifndef Q_OS_WIN
#include "support/privileges.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#ifndef Q_OS_WIN
#include "support/mediafiles.h"
#endif
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#ifndef Q_OS_WIN
#include <csignal>
#endif

using namespace Qt::StringLiterals;

namespace {

// The program's answer. exit stays -1 when the process did not finish in time or did not exit
// normally, so any comparison of exit with 0, 1 or 2 then fails.
struct Outcome
{
    int exit = -1;
    QByteArray out;
    QByteArray err;
};

// The program run with `arguments`, or through `runner` (a program that runs the next one).
Outcome cli(const QStringList &arguments, const QStringList &runner = {})
{
    QProcess process;
    // With a runner, its first item is the program started and the rest of its items come before
    // the CLI's own path. For example, asNobody() gives setpriv with its three options, so the
    // command becomes setpriv, those options, the CLI, then `arguments`.
    if (runner.isEmpty())
        process.start(QStringLiteral(TORVANE_CLI), arguments);
    else
        process.start(runner.first(),
                      runner.mid(1) + QStringList{QStringLiteral(TORVANE_CLI)} + arguments);
    Outcome outcome;
    // Waits two minutes at most. A timeout or a crash returns the Outcome with exit -1 and empty
    // output, never partial output.
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return outcome;
    outcome.exit = process.exitCode();
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}

#ifndef Q_OS_WIN
// What runs the program as the user nobody; empty where setpriv is missing.
QStringList asNobody()
{
    // findExecutable searches PATH, so this is empty when setpriv is not installed there, and
    // callers skip their test.
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if (setpriv.isEmpty())
        return {};
    // The ids come from support/privileges.h. --clear-groups drops the test user's supplementary
    // groups, so only the "other" permission bits apply to the child.
    return {setpriv, u"--reuid=%1"_s.arg(unprivilegedUid), u"--regid=%1"_s.arg(unprivilegedGid),
            u"--clear-groups"_s};
}
#endif

// The rows of a --json answer, by current name: new name and status.
QHash<QString, QPair<QString, QString>> jsonRows(const QByteArray &json, QJsonObject *document)
{
    // `document` is written even on a parse error; it is then an empty object, and the empty hash
    // makes every lookup below yield a pair of empty strings, so the test's comparisons fail.
    QJsonParseError error;
    *document = QJsonDocument::fromJson(json, &error).object();
    QHash<QString, QPair<QString, QString>> rows;
    if (error.error != QJsonParseError::NoError)
        return rows;
    for (const QJsonValue &row : document->value(u"rows"_s).toArray()) {
        const QJsonObject o = row.toObject();
        // QHash::insert replaces an existing key, so if two rows had the same current name, the
        // later one would be the one kept.
        rows.insert(o[u"current"_s].toString(),
                    {o[u"new"_s].toString(), o[u"status"_s].toString()});
    }
    return rows;
}

} // namespace

// Each private slot is one test that QTest runs in declaration order; every test makes its own
// TestDir, so none depends on another's files.
class TestCliProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewChangesNothing();
    void previewTellsRefusedRows();
    void runRenamesChainsAndCyclesUnderALog();
    void undoRestoresTheLatestRun();
    void namesNotUtf8KeepTheirBytes();
    void namesFromAJapaneseWindowsZipRepaired();
    void awkwardNamesWarnAndAreMadePortable();
    void macNamesJoinedAndUndoneToTheirBytes();
    void kanjiToRomajiAndUndone();
    void refusedRowExitsOneAndTheRestIsDone();
#ifndef Q_OS_WIN
    void photosAndMusicRenamedByTheirTagsAndUndone();
#endif
    void runWithoutLogLeavesNothingToUndo();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void unwritableFolderChangesNothing();
    void interruptStopsTheRunAsCancelDoes();
    void repairLinksFromTheLatestLog();
    void repairLinksGoesOnPastAPageItCannotWrite();
    void presetOfTheWindowByName();
    void helpNamesTheRules();
};

// --type txt selects b.TXT as well as a.txt, so the match ignores case. Upper case applies to the
// name part only, leaving the extensions as they were.
void TestCliProgram::previewChangesNothing()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.TXT"_s, u"c.jpg"_s});
    const QStringList before = dir.entries();
    const Outcome o =
        cli({u"preview"_s, u"--type"_s, u"txt"_s, u"--case-name"_s, u"upper"_s, dir.path()});
    QCOMPARE(o.exit, 0);
    QVERIFY2(o.out.contains("a.txt -> A.txt"), o.out.constData());
    QVERIFY2(o.out.contains("b.TXT -> B.TXT"), o.out.constData());
    QVERIFY2(!o.out.contains("c.jpg"), o.out.constData());
    QCOMPARE(dir.entries(), before);

    QJsonObject document;
    // --number alone renames every file in listing order to a five-digit number, so c.jpg, the
    // third, becomes 00003.jpg. Preview must still leave the folder as it was.
    const auto rows =
        jsonRows(cli({u"preview"_s, u"--json"_s, u"--number"_s, dir.path()}).out, &document);
    QCOMPARE(document[u"command"_s].toString(), u"preview"_s);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[u"c.jpg"_s], qMakePair(u"00003.jpg"_s, u"rename"_s));
    QCOMPARE(dir.entries(), before);
}

void TestCliProgram::previewTellsRefusedRows()
{
    TestDir dir;
    dir.createNamed({u"x.txt"_s, u"y.txt"_s});
    // x.txt would take y.txt, which stays, so its row is refused and the exit code is 1. The count
    // line is accepted in English or in Japanese, whichever language the program runs in.
    const Outcome text = cli({u"preview"_s, u"--replace"_s, u"x"_s, u"y"_s, dir.path()});
    QCOMPARE(text.exit, 1);
    // The row, then why in brackets; the count says so (no tip to hover here).
    QVERIFY2(text.out.contains("x.txt -> y.txt  ["), text.out.constData());
    QVERIFY2(text.out.contains("1 (the reason is given with each row)") ||
                 text.out.contains("1 件の新しい名前は使えません（理由は各行に）"),
             text.out.constData());

    QJsonObject document;
    const auto rows =
        jsonRows(cli({u"preview"_s, u"--json"_s, u"--replace"_s, u"x"_s, u"y"_s, dir.path()}).out,
                 &document);
    QCOMPARE(rows[u"x.txt"_s], qMakePair(u"y.txt"_s, u"refused"_s));
    // y.txt holds no "x", so its new name equals its current one and its status is "same", not
    // refused.
    QCOMPARE(rows[u"y.txt"_s], qMakePair(u"y.txt"_s, u"same"_s));
    const QJsonArray array = document[u"rows"_s].toArray();
    QVERIFY(!array[0].toObject()[u"reason"_s].toString().isEmpty());
    QCOMPARE(dir.entries(), (QStringList{u"x.txt"_s, u"y.txt"_s}));
}

void TestCliProgram::runRenamesChainsAndCyclesUnderALog()
{
    TestDir dir;
    // a and b swap names (a cycle); c takes d's name as d moves to e (a chain).
    dir.createNamed({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s});
    // The replacements apply in order to each name. a.txt becomes _.txt, then b.txt; b.txt becomes
    // a.txt; c.txt becomes d.txt; d.txt becomes e.txt. So a and b swap and c follows d into a
    // chain, all in one run.
    const Outcome o = cli({u"run"_s, u"--json"_s, u"--replace"_s, u"a"_s, u"_"_s, u"--replace"_s,
                           u"b"_s, u"a"_s, u"--replace"_s, u"_"_s, u"b"_s, u"--replace"_s, u"d"_s,
                           u"e"_s, u"--replace"_s, u"c"_s, u"d"_s, dir.path()});
    QCOMPARE(o.exit, 0);
    QJsonObject document;
    const auto rows = jsonRows(o.out, &document);
    QCOMPARE(rows[u"a.txt"_s], qMakePair(u"b.txt"_s, u"renamed"_s));
    QCOMPARE(rows[u"c.txt"_s], qMakePair(u"d.txt"_s, u"renamed"_s));
    // createNamed writes each file's original name as its content, so reading b.txt back as
    // "a.txt" proves that the file itself moved, not that a new one was made.
    QCOMPARE(dir.read(u"b.txt"_s), QByteArray("a.txt"));
    QCOMPARE(dir.read(u"a.txt"_s), QByteArray("b.txt"));
    QCOMPARE(dir.read(u"d.txt"_s), QByteArray("c.txt"));
    QCOMPARE(dir.read(u"e.txt"_s), QByteArray("d.txt"));
    QVERIFY(dir.exists(u"Rename.log"_s));
    QVERIFY(document[u"log"_s].toString().endsWith(u"Rename.log"_s));
}

void TestCliProgram::undoRestoresTheLatestRun()
{
    TestDir dir;
    dir.createNamed({u"one.txt"_s, u"two.txt"_s});
    QCOMPARE(cli({u"run"_s, u"--prefix"_s, u"1_"_s, dir.path()}).exit, 0);
    QCOMPARE(cli({u"run"_s, u"--case-name"_s, u"upper"_s, dir.path()}).exit, 0);
    // Each run writes its own log. The second one is Rename1.log, and the case rule turns 1_one
    // into 1_ONE without touching ".txt".
    QCOMPARE(dir.entries(),
             (QStringList{u"1_ONE.txt"_s, u"1_TWO.txt"_s, u"Rename.log"_s, u"Rename1.log"_s}));
    // The second run first: its log is the latest.
    QJsonObject document;
    const Outcome o = cli({u"undo"_s, u"--json"_s, dir.path()});
    QCOMPARE(o.exit, 0);
    const auto rows = jsonRows(o.out, &document);
    QCOMPARE(rows[u"1_ONE.txt"_s], qMakePair(u"1_one.txt"_s, u"restored"_s));
    // A full undo deletes the log it used, so only Rename.log is left. The next undo then takes
    // that one and restores the original names and contents.
    QCOMPARE(dir.entries(), (QStringList{u"1_one.txt"_s, u"1_two.txt"_s, u"Rename.log"_s}));
    QCOMPARE(cli({u"undo"_s, dir.path()}).exit, 0);
    QCOMPARE(dir.entries(), (QStringList{u"one.txt"_s, u"two.txt"_s}));
    QCOMPARE(dir.read(u"one.txt"_s), QByteArray("one.txt"));
}

// Names that are not UTF-8 are listed and shown as the window shows them, and renamed and undone
// by their bytes; the JSON stays valid.
void TestCliProgram::namesNotUtf8KeepTheirBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, which no name fails to decode from");
#endif
    TestDir dir;
    // createRawFile takes the name as bytes, so these names are invalid UTF-8 as written.
    dir.createRawFile("caf\xe9.jpg", "latin1");
    dir.createRawFile("\x8e\xca\x90\x5e.jpg", "cp932");
    const Outcome preview = cli({u"preview"_s, u"--prefix"_s, u"x"_s, dir.path()});
    QCOMPARE(preview.exit, 0);
    // In the text answer an undecodable byte appears as a \xHH escape, while bytes it can show are
    // printed as they are; the JSON keys use the same escaped text, so the JSON stays valid.
    QVERIFY(preview.out.contains("caf\\xE9.jpg -> xcaf\\xE9.jpg\n"));
    QVERIFY(preview.out.contains("\\x8E\xca\x90^.jpg -> x\\x8E\xca\x90^.jpg\n"));

    const Outcome run = cli({u"run"_s, u"--json"_s, u"--prefix"_s, u"x"_s, dir.path()});
    QCOMPARE(run.exit, 0);
    QJsonObject document;
    const auto rows = jsonRows(run.out, &document);
    QCOMPARE(rows[u"caf\\xE9.jpg"_s], qMakePair(u"xcaf\\xE9.jpg"_s, u"renamed"_s));
    // rawEntries lists the names as bytes: the prefix is added in front of the very bytes, beside
    // the new log.
    QCOMPARE(dir.rawEntries(),
             (QList<QByteArray>{"Rename.log", "xcaf\xe9.jpg", "x\x8e\xca\x90\x5e.jpg"}));

    QCOMPARE(cli({u"undo"_s, dir.path()}).exit, 0);
    // Undo gives the exact original bytes back, and the content read back shows it is the same
    // file.
    QCOMPARE(dir.rawEntries(), (QList<QByteArray>{"caf\xe9.jpg", "\x8e\xca\x90\x5e.jpg"}));
    QCOMPARE(dir.readRaw("caf\xe9.jpg"), "latin1");
}

namespace {

// Bitwise CRC-32 of the zip format, one byte at a time. (0 - (crc & 1)) is all ones when the low
// bit is set and zero otherwise, so the mask is XORed in only for odd values, with no branch.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A zip of stored files whose names are the given bytes, without the flag that says UTF-8: the
// names as a zip tool on a Japanese Windows writes them.
QByteArray zipOf(const QList<QByteArray> &names)
{
    QByteArray out;
    QByteArray central;
    // Zip numbers are little-endian: low byte first.
    const auto put16 = [](QByteArray &to, quint16 v) {
        to.append(char(v & 0xFF)).append(char(v >> 8));
    };
    const auto put32 = [&](QByteArray &to, quint32 v) {
        put16(to, quint16(v & 0xFFFF));
        put16(to, quint16(v >> 16));
    };
    for (const QByteArray &name : names) {
        const QByteArray data = name; // each file holds its path's bytes
        // The place of this file's local header, which its central record must give as its offset.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        for (const quint16 v : {10, 0, 0, 0, 0})
            put16(out, v);
        put32(out, crc32(data));
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        // Name length, then an extra-field length of zero; the name and the stored data follow at
        // once, uncompressed, so both sizes written above are the data's length.
        put16(out, quint16(name.size()));
        put16(out, 0);
        out += name + data;
        put32(central, 0x02014b50);
        // Made on a system whose names are bytes: unzip writes them as they are.
        for (const quint16 v : {0x0314, 10, 0, 0, 0, 0})
            put16(central, v);
        put32(central, crc32(data));
        put32(central, quint32(data.size()));
        put32(central, quint32(data.size()));
        put16(central, quint16(name.size()));
        for (const quint16 v : {0, 0, 0, 0})
            put16(central, v);
        put32(central, 0);
        put32(central, offset);
        central += name;
    }
    // The central directory starts where the last file's data ends; the end record gives that
    // place, the directory's size and the file count, once for this disk and once in all.
    const quint32 at = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    for (const quint16 v : {quint16(0), quint16(0), quint16(names.size()), quint16(names.size())})
        put16(out, v);
    put32(out, quint32(central.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

} // namespace

// An archive made on a Japanese Windows unpacks to names in CP932; the repair guesses that and
// gives them their Japanese names, and Undo gives back the very bytes.
void TestCliProgram::namesFromAJapaneseWindowsZipRepaired()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, which no name fails to decode from");
#endif
    const QString unzip = QStandardPaths::findExecutable(u"unzip"_s);
    if (unzip.isEmpty())
        QSKIP("unzip is not installed");
    // The four names as raw bytes; readme.txt is plain ASCII, so the repair has nothing to change
    // in it.
    const QList<QByteArray> names{"\x8e\xca\x90\x5e.jpg", "\x83\x5c\x83\x74\x83\x67.txt",
                                  "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\xbc\x91\x4f.txt",
                                  "readme.txt"};
    // The files are in a folder named 写真 in CP932 too, which the program is given as its bytes.
    const QByteArray folderName = "\x8e\xca\x90\x5e";
    QList<QByteArray> entries;
    for (const QByteArray &name : names)
        entries.append(folderName + '/' + name);
    TestDir dir;
    dir.createRawFile("photos.zip", zipOf(entries));
    QProcess process;
    // unzip unpacks into the test folder, creating the CP932-named folder with the four files in
    // it.
    process.start(unzip, {u"-q"_s, dir.filePath(u"photos.zip"_s), u"-d"_s, dir.path()});
    QVERIFY(process.waitForFinished(30'000));
    QCOMPARE(process.exitCode(), 0);
    // The program and searchFolder get the folder as a QString made from the raw path bytes, the
    // same way the program decodes a path it is given.
    const QString folder =
        torvane::decodeFileName(torvane::encodeFileName(dir.path()) + '/' + folderName);
    // A shell puts the folder's bytes last on the command line.
    const QStringList inFolder{
        u"sh"_s, u"-c"_s,
        u"exec \"$@\" \"$(printf '%s/\\216\\312\\220^' \"$DIR\")\""_s.replace(u"$DIR"_s,
                                                                              dir.path()),
        u"sh"_s};
    // The folder's names as bytes, hidden ones included, sorted so they compare with `unpacked`
    // whatever order the listing gives.
    const auto rawNames = [&] {
        QList<QByteArray> found;
        for (const QString &name :
             torvane::searchFolder(folder, u"*"_s, torvane::HiddenFiles::Include).names)
            found.append(torvane::encodeFileName(name));
        std::sort(found.begin(), found.end());
        return found;
    };
    QList<QByteArray> unpacked = names;
    std::sort(unpacked.begin(), unpacked.end());
    QCOMPARE(rawNames(), unpacked);

    // Forced to another encoding, names it cannot read stay.
    const Outcome forced =
        cli({u"preview"_s, u"--from"_s, u"euc-jp"_s, u"--convert"_s, u"fix-encoding"_s}, inFolder);
    QCOMPARE(forced.exit, 0);
    QVERIFY2(!forced.out.contains("写真"), forced.out.constData());

    // --whole applies the conversion to the extension too. The run's log lands in the CP932-named
    // folder, among its files.
    const Outcome run = cli({u"run"_s, u"--whole"_s, u"--convert"_s, u"fix-encoding"_s}, inFolder);
    QCOMPARE(run.exit, 0);
    QCOMPARE(rawNames(), (QList<QByteArray>{"Rename.log", "readme.txt", "ソフト.txt", "写真.jpg",
                                            "日本語の名前.txt"}));
    // The renamed file still holds the path bytes zipOf gave it, so it is the unpacked file under
    // its new name.
    QCOMPARE(dir.readRaw(folderName + "/写真.jpg"), entries[0]);

    // No folder argument here: the sh runner appends it, and undo restores every original byte
    // name.
    QCOMPARE(cli({u"undo"_s}, inFolder).exit, 0);
    QCOMPARE(rawNames(), unpacked);
}

// A new name other systems refuse is a warning, renamed all the same; the portable conversion
// takes away what they refuse.
void TestCliProgram::awkwardNamesWarnAndAreMadePortable()
{
    // Skips where the file system cannot hold a name with ":".
    SKIP_UNLESS_NAMES_EXIST_HERE(QStringList{u"a:b.txt"_s});
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"c.txt"_s});
    QJsonObject document;
    // A colon in a new name only warns: the JSON row's status is still "renamed" and the file
    // takes that name.
    const Outcome warned =
        cli({u"run"_s, u"--json"_s, u"--replace"_s, u"a"_s, u"a:b"_s, dir.path()});
    QCOMPARE(warned.exit, 0);
    QCOMPARE(jsonRows(warned.out, &document)[u"a.txt"_s], qMakePair(u"a:b.txt"_s, u"renamed"_s));
    const Outcome preview =
        cli({u"preview"_s, u"--json"_s, u"--replace"_s, u"c"_s, u"c?"_s, dir.path()});
    QCOMPARE(jsonRows(preview.out, &document)[u"c.txt"_s], qMakePair(u"c?.txt"_s, u"warning"_s));

    // The portable conversion turns the ASCII colon into a full-width one. c.txt was only
    // previewed, so it is unchanged, and the second run writes Rename1.log.
    const Outcome run = cli({u"run"_s, u"--whole"_s, u"--convert"_s, u"portable"_s, dir.path()});
    QCOMPARE(run.exit, 0);
    QCOMPARE(dir.entries(),
             (QStringList{u"Rename.log"_s, u"Rename1.log"_s, u"a：b.txt"_s, u"c.txt"_s}));
    QCOMPARE(dir.read(u"a：b.txt"_s), QByteArray("a.txt"));
}

// Names as a Mac writes them (sound marks and accents apart) joined by NFC, half-width kana made
// full-width and full-width letters half-width in the same run; the undo gives back the very
// bytes. Where the rename log's code page cannot hold the Mac names (CP932 on a Japanese
// Windows), their rows are refused and the rest is done.
void TestCliProgram::macNamesJoinedAndUndoneToTheirBytes()
{
    const QString kana = u"\u30C6\u3099\u30FC\u30BF.txt"_s; // データ, its mark apart
    const QString latin = u"Cafe\u0301.txt"_s;
    const QString halfWidth = u"ﾃﾞｰﾀ2.txt"_s;
    const QString fullWidth = u"ＩＭＧ１.txt"_s;
    // Whether the system code page used for the log can hold the decomposed names. When it cannot,
    // those two rows are refused and the run exits 1.
    const bool logHoldsMacNames = torvane::TextCodec::system().canEncode(QString(kana + latin));
    TestDir dir;
    dir.createNamed({kana, latin, halfWidth, fullWidth});
    const QStringList before = dir.entries();
    QJsonObject document;
    const Outcome run = cli({u"run"_s, u"--json"_s, u"--convert"_s, u"nfc"_s, u"--convert"_s,
                             u"fullwidth-kana"_s, u"--convert"_s, u"halfwidth"_s, dir.path()});
    // Exit 1 only when rows were refused; the half-width and full-width rows are renamed in both
    // cases.
    QCOMPARE(run.exit, logHoldsMacNames ? 0 : 1);
    const auto rows = jsonRows(run.out, &document);
    const QString macStatus = logHoldsMacNames ? u"renamed"_s : u"refused"_s;
    QCOMPARE(rows[kana], qMakePair(u"データ.txt"_s, macStatus));
    QCOMPARE(rows[latin], qMakePair(u"Café.txt"_s, macStatus));
    QCOMPARE(rows[halfWidth], qMakePair(u"データ2.txt"_s, u"renamed"_s));
    QCOMPARE(rows[fullWidth], qMakePair(u"IMG1.txt"_s, u"renamed"_s));
    QStringList after{u"IMG1.txt"_s, u"Rename.log"_s, u"データ2.txt"_s};
    after +=
        logHoldsMacNames ? QStringList{u"データ.txt"_s, u"Café.txt"_s} : QStringList{kana, latin};
    // sorted() puts `after` in the order in which dir.entries() lists names.
    QCOMPARE(dir.entries(), sorted(after));
    if (logHoldsMacNames)
        QCOMPARE(dir.read(u"データ.txt"_s), kana.toUtf8());

    const Outcome undone = cli({u"undo"_s, dir.path()});
    QCOMPARE(undone.exit, 0);
    QCOMPARE(dir.entries(), before);
    // Each file still holds its original name as UTF-8, so undo has given back the same files
    // under their exact byte names.
    for (const QString &name : before)
        QCOMPARE(dir.read(name), name.toUtf8());
}

// Kanji through the dictionary's readings; a kana name that reads the same is refused, not
// renamed over the first; undo gives the kanji back.
void TestCliProgram::kanjiToRomajiAndUndone()
{
    TestDir dir;
    dir.createNamed({u"東京の写真.jpg"_s, u"学校.txt"_s, u"がっこう.txt"_s});
    const QStringList before = dir.entries();
    QJsonObject document;
    const Outcome run = cli({u"run"_s, u"--json"_s, u"--convert"_s, u"romaji"_s, dir.path()});
    // がっこう.txt and 学校.txt both read as gakkou.txt. The kana file takes the name and the kanji one
    // is refused, so the run exits 1 and no file is renamed over another.
    QCOMPARE(run.exit, 1);
    const auto rows = jsonRows(run.out, &document);
    QCOMPARE(rows[u"東京の写真.jpg"_s], qMakePair(u"toukyounoshashin.jpg"_s, u"renamed"_s));
    QCOMPARE(rows[u"がっこう.txt"_s], qMakePair(u"gakkou.txt"_s, u"renamed"_s));
    QCOMPARE(rows[u"学校.txt"_s], qMakePair(u"gakkou.txt"_s, u"refused"_s));
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"gakkou.txt"_s,
                                         u"toukyounoshashin.jpg"_s, u"学校.txt"_s}));

    QCOMPARE(cli({u"undo"_s, dir.path()}).exit, 0);
    QCOMPARE(dir.entries(), before);

    // Without the dictionary the kanji stay, and stderr says why.
    const QString missing = dir.path() + u"/no dictionary"_s;
    // The variable's former value is kept so it can be put back right after this one call; a null
    // QByteArray means it was not set at all, so it is unset again.
    const QByteArray kept = qgetenv("TORVANE_KANJI_DICTIONARY");
    qputenv("TORVANE_KANJI_DICTIONARY", QFile::encodeName(missing));
    const Outcome without =
        cli({u"preview"_s, u"--json"_s, u"--convert"_s, u"romaji"_s, dir.path()});
    if (kept.isNull())
        qunsetenv("TORVANE_KANJI_DICTIONARY");
    else
        qputenv("TORVANE_KANJI_DICTIONARY", kept);
    // A missing dictionary is not an error: exit 0, kana still converts (の becomes "no") while the
    // kanji stay, and stderr names the path in native separators.
    QCOMPARE(without.exit, 0);
    QCOMPARE(jsonRows(without.out, &document)[u"東京の写真.jpg"_s].first, u"東京no写真.jpg"_s);
    QVERIFY2(QString::fromUtf8(without.err).contains(QDir::toNativeSeparators(missing)),
             without.err.constData());
}

void TestCliProgram::refusedRowExitsOneAndTheRestIsDone()
{
    TestDir dir;
    dir.createNamed({u"x.txt"_s, u"y.txt"_s, u"z.txt"_s});
    QJsonObject document;
    // x.txt would take y.txt, which stays, so it is refused. z.txt becomes w.txt all the same, and
    // the JSON's own "exit" field matches the process's exit code.
    const Outcome o = cli({u"run"_s, u"--json"_s, u"--replace"_s, u"x"_s, u"y"_s, u"--replace"_s,
                           u"z"_s, u"w"_s, dir.path()});
    QCOMPARE(o.exit, 1);
    const auto rows = jsonRows(o.out, &document);
    QCOMPARE(rows[u"x.txt"_s], qMakePair(u"y.txt"_s, u"refused"_s));
    QCOMPARE(rows[u"z.txt"_s], qMakePair(u"w.txt"_s, u"renamed"_s));
    QCOMPARE(document[u"exit"_s].toInt(), 1);
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"w.txt"_s, u"x.txt"_s, u"y.txt"_s}));
}

#ifndef Q_OS_WIN
void TestCliProgram::photosAndMusicRenamedByTheirTagsAndUndone()
{
    TestDir dir;
    const QString at = dir.path() + u'/';
    for (const auto &[name, tags] : std::initializer_list<std::pair<QString, QStringList>>{
             {u"IMG_1.jpg"_s, {u"-DateTimeOriginal=2024:05:01 10:20:30"_s}},
             {u"IMG_2.jpg"_s, {u"-DateTimeOriginal=2023:01:02 03:04:05"_s}},
             {u"edited.jpg"_s, {u"-Software=editor"_s}}}) {
        // writePhoto and writeMusic return an error text when their tool is missing or fails; the
        // test then skips rather than fails.
        if (const QString error = writePhoto(at + name, tags); !error.isEmpty())
            QSKIP(qPrintable(error));
    }
    if (const QString error =
            writeMusic(at + u"song.flac"_s, {u"--tag=TITLE=Blue Moon"_s, u"--tag=TRACKNUMBER=3"_s});
        !error.isEmpty())
        QSKIP(qPrintable(error));
    // A picture with no date taken goes by its own time.
    QFile edited(at + u"edited.jpg"_s);
    QVERIFY(edited.open(QIODevice::ReadWrite));
    // edited.jpg has no DateTimeOriginal, so {taken} falls back to this modification time and
    // gives 20220202_120000.
    QVERIFY(edited.setFileTime(QDateTime(QDate(2022, 2, 2), QTime(12, 0)),
                               QFileDevice::FileModificationTime));
    edited.close();
    const QStringList before = dir.entries();

    QJsonObject document;
    // --type jpg keeps song.flac out of the run, so it keeps its name.
    const Outcome photos = cli({u"run"_s, u"--json"_s, u"--type"_s, u"jpg"_s, u"--template"_s,
                                u"{taken:yyyyMMdd_HHmmss}"_s, dir.path()});
    QCOMPARE(photos.exit, 0);
    QCOMPARE(dir.entries(),
             (QStringList{u"20220202_120000.jpg"_s, u"20230102_030405.jpg"_s,
                          u"20240501_102030.jpg"_s, u"Rename.log"_s, u"song.flac"_s}));
    QCOMPARE(cli({u"undo"_s, dir.path()}).exit, 0);
    QCOMPARE(dir.entries(), before);

    // A row whose file has no such tag is refused, and says why.
    const Outcome songs =
        cli({u"run"_s, u"--json"_s, u"--template"_s, u"{track} - {title}"_s, dir.path()});
    QCOMPARE(songs.exit, 1);
    const auto rows = jsonRows(songs.out, &document);
    QCOMPARE(rows[u"song.flac"_s], qMakePair(u"03 - Blue Moon.flac"_s, u"renamed"_s));
    QCOMPARE(rows[u"IMG_1.jpg"_s].second, u"refused"_s);
    QVERIFY(dir.entries().contains(u"IMG_1.jpg"_s));
    QVERIFY(dir.entries().contains(u"03 - Blue Moon.flac"_s));
}
#endif

void TestCliProgram::runWithoutLogLeavesNothingToUndo()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s});
    // --no-log renames but writes no log, so the following undo has nothing to use, exits 2 and
    // changes nothing.
    QCOMPARE(cli({u"run"_s, u"--no-log"_s, u"--new-ext"_s, u"md"_s, dir.path()}).exit, 0);
    QCOMPARE(dir.entries(), QStringList{u"a.md"_s});
    const Outcome o = cli({u"undo"_s, dir.path()});
    QCOMPARE(o.exit, 2);
    QVERIFY(!o.err.isEmpty());
    QCOMPARE(dir.entries(), QStringList{u"a.md"_s});
}

void TestCliProgram::badInputChangesNothing_data()
{
    // `named` empty means only that stderr is not empty is checked, since every byte array
    // contains the empty one.
    QTest::addColumn<QStringList>("arguments"); // "DIR" stands for the folder
    QTest::addColumn<QByteArray>("named");      // what stderr must name

    QTest::newRow("unknown option")
        << QStringList{u"run"_s, u"--shout"_s, u"DIR"_s} << QByteArray("--shout");
    QTest::newRow("invalid regex")
        << QStringList{u"run"_s, u"--regex"_s, u"--replace"_s, u"a[b"_s, u"x"_s, u"DIR"_s}
        << QByteArray("a[b");
    QTest::newRow("missing folder")
        << QStringList{u"run"_s, u"--number"_s, u"DIR/gone"_s} << QByteArray("gone");
    QTest::newRow("file for folder")
        << QStringList{u"run"_s, u"--number"_s, u"DIR/a.txt"_s} << QByteArray("a.txt");
    // With no command word the folder's own path must appear in stderr, because "DIR" is replaced
    // in `named` too.
    QTest::newRow("no command") << QStringList{u"DIR"_s} << QByteArray("DIR");
    QTest::newRow("unknown conversion")
        << QStringList{u"run"_s, u"--convert"_s, u"shout"_s, u"DIR"_s} << QByteArray("shout");
    QTest::newRow("unknown encoding") << QStringList{u"run"_s,       u"--from"_s,       u"ebcdic"_s,
                                                     u"--convert"_s, u"fix-encoding"_s, u"DIR"_s}
                                      << QByteArray("ebcdic");
    QTest::newRow("--from before another rule")
        << QStringList{u"run"_s, u"--from"_s, u"cp932"_s, u"--number"_s, u"DIR"_s}
        << QByteArray("--from");
    QTest::newRow("undo without log") << QStringList{u"undo"_s, u"DIR"_s} << QByteArray();
    QTest::newRow("repair-links without log")
        << QStringList{u"repair-links"_s, u"DIR"_s, u"DIR/a.txt"_s} << QByteArray();
    QTest::newRow("repair-links, a page missing")
        << QStringList{u"repair-links"_s, u"DIR"_s, u"DIR/a.txt"_s, u"DIR/gone.htm"_s}
        << QByteArray("gone.htm");
}

void TestCliProgram::badInputChangesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, named);
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    const QStringList before = dir.entries();
    // Replaces "DIR" anywhere in an argument, so "DIR/gone" becomes a path inside the test folder.
    for (QString &argument : arguments)
        argument.replace(u"DIR"_s, dir.path());
    named.replace("DIR", dir.path().toUtf8());
    const Outcome o = cli(arguments);
    // Every bad input exits 2 with nothing on stdout and leaves the folder's entries exactly as
    // before.
    QCOMPARE(o.exit, 2);
    QVERIFY2(o.err.contains(named) && !o.err.isEmpty(), o.err.constData());
    QVERIFY(o.out.isEmpty());
    QCOMPARE(dir.entries(), before);
}

void TestCliProgram::unwritableFolderChangesNothing()
{
#ifdef Q_OS_WIN
    QSKIP("Permission bits of a folder: POSIX only");
#else
    // The macro requires the test to run as a user that is not privileged.
    REQUIRE_UNPRIVILEGED_USER();
    const QStringList nobody = asNobody();
    if (nobody.isEmpty())
        QSKIP("No setpriv to run the program as another user");
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    const QStringList before = dir.entries();
    const QFile::Permissions open = QFile::permissions(dir.path());
    // Read and execute only, for everyone. The child, run as nobody through setpriv, has only the
    // "other" bits, so it can list the folder but not write in it.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup |
                                                  QFile::ReadOther | QFile::ExeOther));
    for (const QStringList &arguments :
         {QStringList{u"run"_s, u"--number"_s, dir.path()},
          QStringList{u"run"_s, u"--no-log"_s, u"--number"_s, dir.path()}}) {
        const Outcome o = cli(arguments, nobody);
        QCOMPARE(o.exit, 2);
        QVERIFY2(!o.err.isEmpty(), o.out.constData());
        QCOMPARE(dir.entries(), before);
    }
    // Puts the write bits back so TestDir can delete the folder.
    QVERIFY(QFile::setPermissions(dir.path(), open));
#endif
}

void TestCliProgram::interruptStopsTheRunAsCancelDoes()
{
#ifdef Q_OS_WIN
    QSKIP("Ctrl+C as a signal: POSIX only");
#else
    // Enough files that the run is still going when the signal comes, once its log holds some.
    constexpr int files = 60000;
    TestDir dir;
    for (int i = 0; i < files; ++i) {
        // Zero-padded to five digits, f00000.txt to f59999.txt, so the names sort in creation
        // order.
        QFile file(dir.filePath(u"f%1.txt"_s.arg(i, 5, 10, QChar(u'0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QProcess process;
    process.start(QStringLiteral(TORVANE_CLI),
                  {u"run"_s, u"--json"_s, u"--prefix"_s, u"x_"_s, dir.path()});
    QVERIFY(process.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Waits until the log holds at least 4096 bytes, so some renames are done, or until 60 seconds
    // pass, polling every 200 microseconds.
    while (QFileInfo(dir.filePath(u"Rename.log"_s)).size() < 4096 && waited.elapsed() < 60'000)
        QThread::usleep(200);
    // SIGINT must end the run the way a cancel does: a normal exit with code 1 and a complete JSON
    // answer.
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    QVERIFY(process.waitForFinished(120'000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);

    // What it says it did is what the folder holds.
    QJsonObject document;
    const auto rows = jsonRows(process.readAllStandardOutput(), &document);
    // One row for every file, each either "renamed" or "not-done", and the folder must agree with
    // each row.
    QCOMPARE(rows.size(), files);
    qsizetype renamed = 0;
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        const QString &status = row.value().second;
        QVERIFY2(status == u"renamed" || status == u"not-done", qPrintable(status));
        renamed += status == u"renamed";
        QCOMPARE(dir.exists(u"x_"_s + row.key()), status == u"renamed");
    }
    QVERIFY(renamed > 0);
    // Guards against the signal coming after the run was complete, which would leave the test
    // proving nothing.
    QVERIFY2(renamed < files, "the run ended before the signal came");

    // The log holds every rename done: undo takes the folder back whole.
    const Outcome undone = cli({u"undo"_s, dir.path()});
    QVERIFY2(undone.exit == 0, undone.err.constData());
    const QStringList back = dir.entries();
    // The same number of names and the first and last originals are back. Only the files are
    // listed, so the log has been deleted after a full undo.
    QCOMPARE(back.size(), files);
    QCOMPARE(back.first(), u"f00000.txt"_s);
    QCOMPARE(back.last(), u"f%1.txt"_s.arg(files - 1));
#endif
}

// A page linking the pictures a.jpg and b.jpg, after a run renamed a.jpg to x.jpg.
static const QByteArray linkingPage = "<img src=\"a.jpg\">\n<a href=\"b.jpg\">b</a>\n";
// Only the a.jpg link changes; the b.jpg link stays as it was.
static const QByteArray repairedPage = "<img src=\"x.jpg\">\n<a href=\"b.jpg\">b</a>\n";

void TestCliProgram::repairLinksFromTheLatestLog()
{
    TestDir dir;
    dir.createNamed({u"a.jpg"_s, u"b.jpg"_s});
    dir.createFile(u"index.html"_s, linkingPage);
    dir.createFile(u"sub/more.htm"_s, linkingPage);
    QCOMPARE(
        cli({u"run"_s, u"--type"_s, u"jpg"_s, u"--replace"_s, u"a"_s, u"x"_s, dir.path()}).exit, 0);

    // One page missing: no page is touched.
    Outcome o = cli({u"repair-links"_s, dir.path(), dir.filePath(u"index.html"_s),
                     dir.filePath(u"gone.html"_s)});
    // A missing page fails the whole command with exit 2 before any page is written, so not even a
    // backup appears.
    QCOMPARE(o.exit, 2);
    QCOMPARE(dir.read(u"index.html"_s), linkingPage);
    QVERIFY(!dir.exists(u"index.htmlBKR"_s));

    o = cli({u"repair-links"_s, u"--json"_s, dir.path(), dir.filePath(u"index.html"_s),
             dir.filePath(u"sub/more.htm"_s)});
    QCOMPARE(o.exit, 0);
    QCOMPARE(dir.read(u"index.html"_s), repairedPage);
    QCOMPARE(dir.read(u"sub/more.htm"_s), repairedPage);
    // The page as it was stays beside it, as the window keeps it.
    QCOMPARE(dir.read(u"index.htmlBKR"_s), linkingPage);
    QCOMPARE(dir.read(u"sub/more.htmBKR"_s), linkingPage);

    QJsonParseError error;
    const QJsonObject document = QJsonDocument::fromJson(o.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document[u"command"_s].toString(), u"repair-links"_s);
    QVERIFY(document[u"log"_s].toString().endsWith(u"Rename.log"_s));
    const QJsonArray rows = document[u"rows"_s].toArray();
    // The rows follow the pages in argument order; "links" counts the links changed on the page,
    // one here.
    QCOMPARE(rows.size(), 2);
    const QJsonObject first = rows[0].toObject();
    QCOMPARE(QDir::fromNativeSeparators(first[u"page"_s].toString()),
             dir.filePath(u"index.html"_s));
    QCOMPARE(first[u"status"_s].toString(), u"repaired"_s);
    QCOMPARE(first[u"links"_s].toInt(), 1);
}

void TestCliProgram::repairLinksGoesOnPastAPageItCannotWrite()
{
#ifdef Q_OS_WIN
    QSKIP("Permission bits of a folder: POSIX only");
#else
    REQUIRE_UNPRIVILEGED_USER();
    const QStringList nobody = asNobody();
    if (nobody.isEmpty())
        QSKIP("No setpriv to run the program as another user");
    TestDir dir;
    dir.createNamed({u"a.jpg"_s, u"b.jpg"_s});
    dir.createFile(u"open/index.html"_s, linkingPage);
    dir.createFile(u"locked/index.html"_s, linkingPage);
    QCOMPARE(
        cli({u"run"_s, u"--type"_s, u"jpg"_s, u"--replace"_s, u"a"_s, u"x"_s, dir.path()}).exit, 0);
    // The whole tree goes to the unprivileged user, so run as that user the child could write
    // everywhere but in the folder locked below.
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    // No work file or backup can be made beside the locked page.
    QVERIFY(QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ReadOwner | QFile::ExeOwner |
                                                                 QFile::ReadOther |
                                                                 QFile::ExeOther));
    const Outcome o =
        cli({u"repair-links"_s, u"--json"_s, dir.path(), dir.filePath(u"locked/index.html"_s),
             dir.filePath(u"open/index.html"_s)},
            nobody);
    // The locked page fails with a reason and is left as it was, while the page after it is still
    // repaired; the exit code is 1, not 2.
    QCOMPARE(o.exit, 1);
    QCOMPARE(dir.read(u"locked/index.html"_s), linkingPage);
    QCOMPARE(dir.read(u"open/index.html"_s), repairedPage);
    const QJsonArray rows = QJsonDocument::fromJson(o.out).object()[u"rows"_s].toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject()[u"status"_s].toString(), u"failed"_s);
    QVERIFY(!rows[0].toObject()[u"reason"_s].toString().isEmpty());
    QCOMPARE(rows[1].toObject()[u"status"_s].toString(), u"repaired"_s);
    // Gives the owner write rights again so the locked folder can be removed.
    QVERIFY(QFile::setPermissions(dir.filePath(u"locked"_s),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#endif
}

void TestCliProgram::presetOfTheWindowByName()
{
#ifdef Q_OS_WIN
    QSKIP("The configuration folder is the user's own under Windows");
#else
    // Saved where the window keeps its presets, for a user whose configuration is in `config`.
    TestDir config;
    // Points the configuration folder into a temporary one so the saved preset lands there and not
    // in the real user's settings.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QString name = QCoreApplication::applicationName();
    // Set only while the default folder is worked out, so it resolves to the folder under that
    // name; the test runner's own name is put back at once.
    QCoreApplication::setApplicationName(u"torvane"_s);
    const QString folder = torvane::PresetStore::defaultFolder();
    QCoreApplication::setApplicationName(name);
    QVERIFY(folder.startsWith(config.path()));
    torvane::ListRule upper;
    upper.kind = torvane::ListRuleKind::Case;
    upper.part = torvane::RulePart::Whole;
    // The preset holds one case rule with only its kind and part set. Applied to the whole name,
    // it turns a.txt into A.TXT, extension included.
    QVERIFY(torvane::PresetStore(folder).save(u"大文字"_s, {upper}));

    TestDir dir;
    dir.createNamed({u"a.txt"_s});
    const Outcome o = cli({u"preview"_s, u"--preset"_s, u"大文字"_s, dir.path()});
    // Unset after the one call that needs it, so later code sees the normal configuration folder.
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(o.exit, 0);
    QVERIFY2(o.out.contains("a.txt -> A.TXT"), o.out.constData());
#endif
}

void TestCliProgram::helpNamesTheRules()
{
    const Outcome o = cli({u"--help"_s});
    QCOMPARE(o.exit, 0);
    for (const char *option : {"--case-name", "--replace", "--template", "--order", "--json"})
        QVERIFY2(o.out.contains(option), option);

    // The manual page and --help name the same options.
    QFile page(QStringLiteral(TORVANE_MANPAGE));
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    // Man pages write a hyphen as "\-", so these are turned into plain hyphens before the option
    // names are matched.
    const QString manual = QString::fromUtf8(page.readAll()).replace(u"\\-"_s, u"-"_s);
    // Matches "--" followed by at least two characters that start and end with a lowercase letter
    // and have only lowercase letters and hyphens between them.
    static const QRegularExpression option(u"--[a-z][a-z-]*[a-z]"_s);
    const auto options = [](const QString &text) {
        QSet<QString> found;
        for (const QRegularExpressionMatch &m : option.globalMatch(text))
            found.insert(m.captured());
        return found;
    };
    const QSet<QString> inHelp = options(QString::fromUtf8(o.out));
    const QSet<QString> inManual = options(manual);
    // More than 20 options ensures the help text was really read, so two empty sets cannot pass
    // the comparisons.
    QVERIFY(inHelp.size() > 20);
    // Both differences must be empty: no option in one text may be missing from the other.
    QCOMPARE(QSet<QString>(inHelp - inManual), QSet<QString>());
    QCOMPARE(QSet<QString>(inManual - inHelp), QSet<QString>());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestCliProgram)
#include "tst_cliprogram.moc"
