/*
 * Tests the rename log store. One way in is through free functions: an IniPathGuard points the
 * global iniPath at a test file, and getIniValue and putIniValue then read and write that file.
 * The other way is a RenameLog object bound to one path, with read, write, add, removeKey, remove
 * and summary. Each test builds files in a TestDir and checks the exact bytes left on disk, so
 * line ends, quoting, byte-order marks and the system code page are all pinned down. The guard
 * must exist before any getIniValue or putIniValue call, and it restores the previous path when it
 * goes out of scope.
 */
#include "platform/durablefile.h"
#include "platform/textcodec.h"
#include "renamelog/inistore.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "support/testdir.h"
#include "support/testfiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

// One putIniValue call in a writesByTheFormatRules row; a row's writes are applied in list order.
struct Write
{
    QString section;
    QString key;
    QString value;
};
// Lets QTest::addColumn and QFETCH carry a list of writes as one column.
Q_DECLARE_METATYPE(QList<Write>)

namespace {

// A path's root as each system writes it ("//x" names a network share on Windows).
#ifdef Q_OS_WIN
const QString root = u"C:"_s;
#else
// Empty here, so root + "/x/a.jpg" is a plain absolute path, and root + "//x//a.jpg" is the same
// path written with doubled separators.
const QString root;
#endif

// A letter beyond ASCII that the system's code page holds, as a log's must (CP932 on a Japanese
// Windows has no "é").
QChar foreignLetter()
{
    // Chooses 写 when the system code page can encode it, as UTF-8 and CP932 can, and é otherwise.
    // The UTF-16LE row and the long-value row build their expected text from this letter, and the
    // long row dereferences encode's result, so the letter must be encodable.
    return TextCodec::system().canEncode(u"写") ? u'写' : u'é';
}

} // namespace

class RenameLogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsByTheFormatRules_data();
    void readsByTheFormatRules();
    void writesByTheFormatRules_data();
    void writesByTheFormatRules();
    void followsChangesMadeByOthers();
    void addNeverReplacesAnEntry();
    void removesAnEntryAndNothingElse();
    void neverWritesThroughALink();
    void guardPutsThePathBack();
    void newLogName_data();
    void newLogName();
    void keepsJapaneseInTheSystemCodePage();
    void readsAMillionEntries();
};

// Each row gives the file's bytes, then a section and key to ask for, then the expected result.
// "no ent" is what getIniValue returns when nothing matches; followsChangesMadeByOthers gets the
// same text from noEntry.
void RenameLogTest::readsByTheFormatRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // In this file "c" has no "=", so it is no entry, and b's surrounding quotes are stripped when
    // read.
    const QByteArray basic = "[renames]\r\na=1\r\nb=\"2\"\r\nc\r\n";
    QTest::newRow("section ignores case") << basic << u"RENAMES"_s << u"a"_s << u"1"_s;
    // Unlike the section name, the key is compared with its letter case.
    QTest::newRow("key is exact") << basic << u"renames"_s << u"A"_s << u"no ent"_s;
    QTest::newRow("quotes removed") << basic << u"renames"_s << u"b"_s << u"2"_s;
    QTest::newRow("line without =") << basic << u"renames"_s << u"c"_s << u"no ent"_s;
    QTest::newRow("other section") << basic << u"other"_s << u"a"_s << u"no ent"_s;
    // The caller's key is trimmed of spaces and tabs before the lookup.
    QTest::newRow("caller's key trimmed") << basic << u"renames"_s << u" a\t"_s << u"1"_s;
    // A ";" after the "=" belongs to the value, not to a comment. Blanks around the section name,
    // the key and the value are trimmed, so " v ;x " reads as "v ;x".
    QTest::newRow("blanks and no inline comment")
        << QByteArray("[ renames ]\r\n k = v ;x \r\n") << u"renames"_s << u"k"_s << u"v ;x"_s;
    QTest::newRow("value holds =")
        << QByteArray("[renames]\r\nk=a=b\r\n") << u"renames"_s << u"k"_s << u"a=b"_s;
    QTest::newRow("CR alone") << QByteArray("[renames]\ra=1\r") << u"renames"_s << u"a"_s << u"1"_s;
    QTest::newRow("LF alone") << QByteArray("[renames]\na=1\n") << u"renames"_s << u"a"_s << u"1"_s;
    QTest::newRow("no final line end")
        << QByteArray("[renames]\r\na=1") << u"renames"_s << u"a"_s << u"1"_s;
    QTest::newRow("UTF-8 mark skipped")
        << QByteArray("\xEF\xBB\xBF[renames]\r\na=1\r\n") << u"renames"_s << u"a"_s << u"1"_s;
    const QChar letter = foreignLetter();
    // The FF FE mark makes the reader decode the whole file as UTF-16LE; the value is the letter
    // encoded by QStringEncoder.
    QTest::newRow("UTF-16LE") << raw("\xFF\xFE[\0r\0e\0n\0a\0m\0e\0s\0]\0\r\0\n\0a\0=\0") +
                                     QByteArray(QStringEncoder(QStringConverter::Utf16LE)(
                                         QString(letter))) +
                                     raw("\r\0\n\0")
                              << u"renames"_s << u"a"_s << QString(letter);
    // When a key repeats, only its first line counts.
    QTest::newRow("first duplicate key wins")
        << QByteArray("[renames]\r\na=1\r\na=2\r\n") << u"renames"_s << u"a"_s << u"1"_s;
    // Only the first [renames] section is searched, so b=2 under the second one is not found.
    QTest::newRow("first duplicate section wins")
        << QByteArray("[renames]\r\na=1\r\n[renames]\r\nb=2\r\n") << u"renames"_s << u"b"_s
        << u"no ent"_s;
    QTest::newRow("other sections around")
        << QByteArray("[other]\r\na=9\r\n[renames]\r\na=1\r\n[more]\r\na=8\r\n") << u"renames"_s
        << u"a"_s << u"1"_s;
    QTest::newRow("comment") << QByteArray("[renames]\r\n;a=1\r\n") << u"renames"_s << u";a"_s
                             << u"no ent"_s;
    QTest::newRow("lines before any section")
        << QByteArray("a=0\r\n[renames]\r\n") << u"renames"_s << u"a"_s << u"no ent"_s;
    QTest::newRow("empty file") << QByteArray() << u"renames"_s << u"a"_s << u"no ent"_s;
    // A NUL byte inside the value is kept, so the value is six units long, not cut to "/x/b".
    QTest::newRow("NUL does not cut the value") << raw("[renames]\r\na=/x/b\0c\r\n") << u"renames"_s
                                                << u"a"_s << QString(u"/x/b"_s + QChar(0) + u"c"_s);
    // A UTF-8 log holds names that are not UTF-8 as their bytes; elsewhere such bytes are no text.
    const QChar kept[] = {QChar(char16_t(0xDCFF)), QChar(char16_t(0xDCFE)),
                          QChar(char16_t(0xDC80))};
    // In a UTF-8 log each byte that is not UTF-8 reads as 0xDC00 plus the byte: FF FE 80 become
    // DCFF DCFE DC80. Where the log is not UTF-8, the row expects no entry.
    QTest::newRow("bytes not UTF-8")
        << QByteArray("[renames]\r\na=\xFF\xFE\x80\r\n") << u"renames"_s << u"a"_s
        << (logIsUtf8() ? QString(kept, 3) : u"no ent"_s);
    // These bytes hold no [renames] section, so the lookup finds nothing.
    QTest::newRow("binary junk") << raw("\x00\xFF\x1A[\x80\x00]\r\n\x01=\x02\r\n") << u"renames"_s
                                 << u"a"_s << u"no ent"_s;
    // In the system's code page, as logs are (CP932 on a Japanese Windows).
    const QString longPath = u"/x/"_s + QString(300, letter);
    // The value is 303 units ("/x/" plus 300 letters), encoded in the system code page, and it
    // must come back whole.
    QTest::newRow("long value whole")
        << *TextCodec::system().encode(QString(u"[renames]\r\na="_s + longPath + u"\r\n"_s))
        << u"renames"_s << u"a"_s << longPath;
    QTest::newRow("quoted blanks stay")
        << QByteArray("[renames]\r\nk=\" /x/a \"\r\n") << u"renames"_s << u"k"_s << u" /x/a "_s;
    // The line's first "=" falls inside the key. The key is still found by its full text, and the
    // value is what follows the "=" after it. Compare row "value holds =", where the split is at
    // the first "=".
    QTest::newRow("key holding = found by its text")
        << QByteArray("[renames]\r\n/p=q/a.jpg=/p=q/b.jpg\r\n") << u"renames"_s << u"/p=q/a.jpg"_s
        << u"/p=q/b.jpg"_s;
    // Keys are compared trimmed, also where they hold "=", so what the store writes reads back.
    QTest::newRow("key holding = with blanks") << QByteArray("[renames]\r\n/p=q/a.jpg =/v\r\n")
                                               << u"renames"_s << u"/p=q/a.jpg  "_s << u"/v"_s;
    // The stored key has doubled separators, yet it matches the single-separator path asked for.
    QTest::newRow("path written with doubled separators")
        << (u"[renames]\r\n"_s + root + u"//x//a.jpg=/x/b.jpg\r\n"_s).toUtf8() << u"renames"_s
        << root + u"/x/a.jpg"_s << u"/x/b.jpg"_s;
    // A trailing separator on the path asked for is ignored when matching.
    QTest::newRow("path asked with a trailing separator")
        << (u"[renames]\r\n"_s + root + u"/x/d=/x/e\r\n"_s).toUtf8() << u"renames"_s
        << root + u"/x/d/"_s << u"/x/e"_s;
#ifdef Q_OS_WIN
    // Backslashes in the stored key match the forward slashes asked for, but the value comes back
    // exactly as written, backslashes and all.
    QTest::newRow("path written with backslashes")
        << QByteArray("[renames]\r\nC:\\x\\a.jpg=C:\\x\\b.jpg\r\n") << u"renames"_s
        << u"C:/x/a.jpg"_s << u"C:\\x\\b.jpg"_s;
#endif
}

// The guard aims getIniValue at this test's file only until the function returns.
void RenameLogTest::readsByTheFormatRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TestDir dir;
    dir.createFile(u"Rename.log"_s, file);
    const IniPathGuard guard(dir.filePath(u"Rename.log"_s));
    QCOMPARE(getIniValue(section, key), expected);
}

// "exists" decides whether "before" is written first. "after" is the exact byte content expected
// once every write in the row has been applied.
void RenameLogTest::writesByTheFormatRules_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file, new section")
        << false << QByteArray()
        << QList<Write>{{u"renames"_s, u"k1"_s, u"v1"_s},
                        {u"renames"_s, u"k2"_s, u"v2"_s},
                        {u"other"_s, u"k3"_s, u"v3"_s}}
        << QByteArray("[renames]\r\nk1=v1\r\nk2=v2\r\n[other]\r\nk3=v3\r\n");
    // An existing last line without a line end gets a CRLF before the new section header.
    QTest::newRow("no line end at the end")
        << true << QByteArray("x") << QList<Write>{{u"renames"_s, u"k"_s, u"v"_s}}
        << QByteArray("x\r\n[renames]\r\nk=v\r\n");
    // Replacing a value rewrites only that key's line; z=1 stays as it was.
    QTest::newRow("existing key: only its line")
        << true << QByteArray("[renames]\r\nk=old\r\nz=1\r\n")
        << QList<Write>{{u"renames"_s, u"k"_s, u"new"_s}}
        << QByteArray("[renames]\r\nk=new\r\nz=1\r\n");
    // The replaced line is rewritten as plain "k=new", without its blanks, and keeps the file's LF
    // ending.
    QTest::newRow("existing key with blanks and LF")
        << true << QByteArray("[renames]\n  k = old \nz=1\n")
        << QList<Write>{{u"renames"_s, u"k"_s, u"new"_s}} << QByteArray("[renames]\nk=new\nz=1\n");
    // A new key goes after the last entry of its section, before the blank line. The section
    // matches without regard to case, so no second header is written.
    QTest::newRow("after the last entry of its section")
        << true << QByteArray("[renames]\r\na=1\r\n\r\n[other]\r\nb=2\r\n")
        << QList<Write>{{u"RENAMES"_s, u"c"_s, u"3"_s}}
        << QByteArray("[renames]\r\na=1\r\nc=3\r\n\r\n[other]\r\nb=2\r\n");
    QTest::newRow("header without line end")
        << true << QByteArray("[renames]") << QList<Write>{{u"renames"_s, u"a"_s, u"1"_s}}
        << QByteArray("[renames]\r\na=1\r\n");
    // The appended line ends in CRLF even in an LF file; the existing lines are untouched.
    QTest::newRow("LF file keeps its lines")
        << true << QByteArray("[renames]\na=1\n") << QList<Write>{{u"renames"_s, u"b"_s, u"2"_s}}
        << QByteArray("[renames]\na=1\nb=2\r\n");
    // Blanks at the ends of a value are quoted, because the reader trims unquoted blanks; row
    // "quoted blanks stay" reads them back.
    QTest::newRow("blanks at the ends of a value are quoted")
        << false << QByteArray() << QList<Write>{{u"renames"_s, u"k"_s, u"/x/a "_s}}
        << QByteArray("[renames]\r\nk=\"/x/a \"\r\n");
    // A value holding LF and a key holding CR are both refused, so the file is unchanged.
    QTest::newRow("line break refused")
        << true << QByteArray("[renames]\r\n")
        << QList<Write>{{u"renames"_s, u"k"_s, u"a\nb=c"_s}, {u"renames"_s, u"x\ry"_s, u"1"_s}}
        << QByteArray("[renames]\r\n");
    // A file that starts with the UTF-16LE mark is extended in UTF-16LE, and the mark is kept.
    QTest::newRow("mark and UTF-16 kept")
        << true << raw("\xFF\xFE[\0s\0]\0\r\0\n\0") << QList<Write>{{u"s"_s, u"k"_s, u"v"_s}}
        << raw("\xFF\xFE[\0s\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0");
}

// Applies the writes in order and compares the whole file, then reads each value back through
// getIniValue.
void RenameLogTest::writesByTheFormatRules()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QList<Write>, writes);
    QFETCH(QByteArray, after);
    TestDir dir;
    if (exists)
        dir.createFile(u"Rename.log"_s, before);
    const IniPathGuard guard(dir.filePath(u"Rename.log"_s));
    for (const Write &w : writes)
        putIniValue(w.section, w.key, w.value);
    QCOMPARE(dir.read(u"Rename.log"_s), after);
    // Every value reads back whole, also through the store's kept reading.
    for (const Write &w : writes) {
        // Skips the writes that the line-break row expects to be refused, since nothing was stored
        // for them.
        if (!w.key.contains(u'\r') && !w.value.contains(u'\n'))
            QCOMPARE(getIniValue(w.section, w.key), w.value);
    }
}

// One RenameLog is used across an outside append, a replacement and a deletion, and each read must
// reflect the file as it is now.
void RenameLogTest::followsChangesMadeByOthers()
{
    TestDir dir;
    const QString log = dir.filePath(u"Rename.log"_s);
    // One object held across the changes, as the run and the undo hold theirs.
    RenameLog store(log);
    // Maps every status other than Found to the noEntry text, so results compare like
    // getIniValue's.
    const auto value = [&](const QString &section, const QString &key) {
        const IniRead read = store.read(key, section);
        return read.status == IniRead::Found ? read.value : noEntry.toString();
    };
    const auto put = [&](const QString &section, const QString &key, const QString &text) {
        QVERIFY(store.write(key, text, section).ok());
    };
    put(u"renames"_s, u"a"_s, u"1"_s);

    // Appended by someone else: kept, and seen.
    QFile file(log);
    QVERIFY(file.open(QIODevice::Append));
    file.write("b=2\r\n");
    file.close();
    QCOMPARE(value(u"renames"_s, u"b"_s), u"2"_s);
    // The store's next write keeps b=2, the line appended from outside, and goes after it.
    put(u"renames"_s, u"c"_s, u"3"_s);
    QCOMPARE(dir.read(u"Rename.log"_s), QByteArray("[renames]\r\na=1\r\nb=2\r\nc=3\r\n"));

    // Replaced by another file of the same size.
    const QByteArray same = "[renames]\r\na=9\r\nb=2\r\nc=3\r\n";
    dir.createFile(u"other"_s, same);
    QVERIFY(QFile::remove(log));
    // On Windows the rename can fail while the old file is still held open; there the test is
    // skipped instead of failed.
    if (!QFile::rename(dir.filePath(u"other"_s), log)) {
#ifdef Q_OS_WIN
        QSKIP("a file deleted while open keeps its name until closed here (Wine; Windows before "
              "10's POSIX deletes)");
#endif
        QFAIL("the log could not be replaced");
    }
    QCOMPARE(value(u"renames"_s, u"a"_s), u"9"_s);

    // Deleted: reads give the marker, a write starts a new file.
    QVERIFY(QFile::remove(log));
    QCOMPARE(value(u"renames"_s, u"a"_s), u"no ent"_s);
    // After the deletion, a write creates a new file holding only its own section and entry.
    put(u"renames"_s, u"d"_s, u"4"_s);
    QCOMPARE(dir.read(u"Rename.log"_s), QByteArray("[renames]\r\nd=4\r\n"));
}

// With IniFile::New, add needs the file to be absent. With no mode given, it refuses a key already
// present. With IniFile::Existing, it fails on a missing file and creates none.
void RenameLogTest::addNeverReplacesAnEntry()
{
    TestDir dir;
    RenameLog log(dir.filePath(u"Rename.log"_s));
    QCOMPARE(log.add(u"/x/b"_s, u"/x/a"_s, IniFile::New).status, IniWrite::Written);
    QCOMPARE(log.add(u"/x/b"_s, u"/x/c"_s).status, IniWrite::KeyExists);
    QCOMPARE(log.add(u"/x/d"_s, u"/x/e"_s, IniFile::New).status, IniWrite::FileExists);
    QCOMPARE(dir.read(u"Rename.log"_s), QByteArray("[renames]\r\n/x/b=/x/a\r\n"));

    RenameLog missing(dir.filePath(u"Rename1.log"_s));
    QCOMPARE(missing.add(u"/x/b"_s, u"/x/a"_s, IniFile::Existing).status, IniWrite::Failed);
    QVERIFY(!dir.exists(u"Rename1.log"_s));
}

// removeKey deletes only the matching line. The ";note" comment and the same key in another
// section stay unless that section is named.
void RenameLogTest::removesAnEntryAndNothingElse()
{
    TestDir dir;
    dir.createFile(u"Rename.log"_s,
                   "[renames]\r\na=1\r\n;note\r\nb=2\r\nc=3\r\n[other]\r\nc=4\r\n");
    RenameLog log(dir.filePath(u"Rename.log"_s));
    QVERIFY(log.removeKey(u"b"_s));
    QCOMPARE(dir.read(u"Rename.log"_s),
             QByteArray("[renames]\r\na=1\r\n;note\r\nc=3\r\n[other]\r\nc=4\r\n"));
    QVERIFY(log.removeKey(u"c"_s, u"other"));
    QCOMPARE(dir.read(u"Rename.log"_s),
             QByteArray("[renames]\r\na=1\r\n;note\r\nc=3\r\n[other]\r\n"));

    // The entry just added is cut off the end, and another can follow it.
    QVERIFY(log.add(u"d"_s, u"5"_s).ok());
    QVERIFY(log.removeKey(u"d"_s));
    QCOMPARE(log.read(u"d"_s).status, IniRead::Missing);
    QVERIFY(log.add(u"e"_s, u"6"_s, IniFile::Any, u"other").ok());
    QCOMPARE(dir.read(u"Rename.log"_s),
             QByteArray("[renames]\r\na=1\r\n;note\r\nc=3\r\n[other]\r\ne=6\r\n"));

    const IniRead c = log.read(u"c"_s);
    const IniRead a = log.read(u"a"_s);
    // Entries taken from earlier reads can be removed together; c is listed before a, ahead of its
    // place in the file.
    QVERIFY(log.remove({a.entry, c.entry}));
    QCOMPARE(dir.read(u"Rename.log"_s), QByteArray("[renames]\r\n;note\r\n[other]\r\ne=6\r\n"));
}

// The log may be read through a symbolic link but never written through one. A link to a missing
// file counts as an existing file, so the write reports FileExists. The link's target keeps its
// bytes, and the missing target is not created.
void RenameLogTest::neverWritesThroughALink()
{
    if (!TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    TestDir dir;
    dir.createFile(u"target"_s, "[renames]\r\na=1\r\n");
    dir.createSymlink(dir.filePath(u"target"_s), u"Rename.log"_s);
    dir.createSymlink(dir.filePath(u"nowhere"_s), u"Rename1.log"_s);
    {
        RenameLog log(dir.filePath(u"Rename.log"_s));
        QCOMPARE(log.read(u"a"_s).value, u"1"_s); // reading through it is fine
        QCOMPARE(log.write(u"b"_s, u"2"_s).status, IniWrite::Failed);
    }
    {
        RenameLog log(dir.filePath(u"Rename1.log"_s));
        QCOMPARE(log.write(u"b"_s, u"2"_s).status, IniWrite::FileExists);
    }
    QCOMPARE(dir.read(u"target"_s), QByteArray("[renames]\r\na=1\r\n"));
    QVERIFY(!dir.exists(u"nowhere"_s));
}

// The guard restores the previous iniPath both on a normal return and when an exception leaves its
// scope. The test clears iniPath at the end.
void RenameLogTest::guardPutsThePathBack()
{
    iniPath = u"/before"_s;
    const auto leaveEarly = [](bool early) {
        const IniPathGuard guard(u"/during"_s);
        if (early)
            return iniPath;
        throw std::runtime_error("failed");
    };
    QCOMPARE(leaveEarly(true), u"/during"_s);
    QCOMPARE(iniPath, u"/before"_s);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, leaveEarly(false));
    QCOMPARE(iniPath, u"/before"_s);
    iniPath.clear();
}

// The new name is one above the highest numbered log, and gaps are not filled. Names match without
// regard to case. Numbers are compared past the 64-bit range: 999999999999999999 plus one gives
// 1000000000000000000, and a 22-digit number beats 99. "Rename01.log" does not count as a log
// name.
void RenameLogTest::newLogName_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{u"a.jpg"_s} << u"Rename.log"_s;
    QTest::newRow("after Rename.log") << QStringList{u"Rename.log"_s} << u"Rename1.log"_s;
    QTest::newRow("gap not filled")
        << QStringList{u"Rename.log"_s, u"Rename2.log"_s} << u"Rename3.log"_s;
    QTest::newRow("by number, not name order")
        << QStringList{u"Rename9.log"_s, u"Rename10.log"_s} << u"Rename11.log"_s;
    QTest::newRow("any letter case") << QStringList{u"rename7.LOG"_s} << u"Rename8.log"_s;
    QTest::newRow("past 18 digits")
        << QStringList{u"Rename999999999999999999.log"_s} << u"Rename1000000000000000000.log"_s;
    QTest::newRow("longer number is higher")
        << QStringList{u"Rename1000000000000000000000.log"_s, u"Rename99.log"_s}
        << u"Rename1000000000000000000001.log"_s;
    QTest::newRow("not of log form")
        << QStringList{u"RenameHistory.log"_s, u"Rename01.log"_s, u"myRename.log"_s}
        << u"Rename.log"_s;
}

void RenameLogTest::newLogName()
{
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(torvane::newLogName(names), expected);
}

// In CP932, 0x5C is the trail byte of ソ and of 表, the same byte as "\\". The expected file holds
// those bytes as they are, and the paths must still read back whole. On UTF-8 systems the same
// test runs with UTF-8 bytes.
void RenameLogTest::keepsJapaneseInTheSystemCodePage()
{
    // "ソ" and "表" end in the byte of "\\" in CP932.
    QByteArray folder;
    const QByteArray codeSet = TextCodec::system().name();
    const bool shiftJis = codeSet == "CP932" || codeSet == "SHIFT_JIS";
    if (shiftJis)
        folder = "/\x83\x5C\x83\x74\x83\x67/";
    else if (TextCodec::system().isUtf8())
        folder = "/\xE3\x82\xBD\xE3\x83\x95\xE3\x83\x88/";
    else
        QSKIP("the system's code page holds no Japanese");
    // The bytes of 表 in whichever code page this system uses.
    const QByteArray table = shiftJis ? "\x95\x5C" : "\xE8\xA1\xA8";
    const QByteArray at = root.toLatin1() + folder;

    TestDir dir;
    const QString path = root + u"/ソフト/"_s;
    {
        RenameLog log(dir.filePath(u"Rename.log"_s));
        QVERIFY(log.add(path + u"表1.txt"_s, path + u"表.txt"_s, IniFile::New).ok());
        QVERIFY(log.add(path + u"b.txt"_s, path + u"a.txt"_s).ok());
    }
    QCOMPARE(dir.read(u"Rename.log"_s), "[renames]\r\n" + at + table + "1.txt=" + at + table +
                                            ".txt\r\n" + at + "b.txt=" + at + "a.txt\r\n");

    RenameLog again(dir.filePath(u"Rename.log"_s));
    QCOMPARE(again.read(path + u"表1.txt"_s).value, path + u"表.txt"_s);
    // The lookup with a doubled separator still finds the entry written with a single one.
    QCOMPARE(again.read(root + u"/ソフト//b.txt"_s).value, path + u"a.txt"_s);
    // Taking out the first entry writes the file anew, also while it is open.
    QVERIFY(again.removeKey(path + u"表1.txt"_s));
    QCOMPARE(dir.read(u"Rename.log"_s), "[renames]\r\n" + at + "b.txt=" + at + "a.txt\r\n");
}

// Builds a log of a million entries of about 40 bytes each. It looks up the first and last
// entries, one past the end and one asked with a doubled separator, then checks the entry count
// from summary. The elapsed time is only printed, not checked against a limit.
void RenameLogTest::readsAMillionEntries()
{
    TestDir dir;
    QByteArray bytes = "[renames]\r\n";
    bytes.reserve(40 * 1000000);
    const QByteArray d = root.toLatin1() + "/d/";
    for (int i = 0; i < 1000000; ++i)
        bytes += d + 'n' + QByteArray::number(i) + ".jpg=/d/o" + QByteArray::number(i) + "\r\n";
    dir.createFile(u"Rename.log"_s, bytes);
    RenameLog log(dir.filePath(u"Rename.log"_s));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(log.read(root + u"/d/n0.jpg"_s).value, u"/d/o0"_s);
    QCOMPARE(log.read(root + u"/d/n999999.jpg"_s).value, u"/d/o999999"_s);
    QCOMPARE(log.read(root + u"/d/n1000000.jpg"_s).status, IniRead::Missing);
    QCOMPARE(log.read(root + u"/d//n5.jpg"_s).value, u"/d/o5"_s);
    QCOMPARE(log.summary().entries, 1000000);
    qInfo("read and looked up in %lld ms", timer.elapsed());
}

QTEST_GUILESS_MAIN(RenameLogTest)
#include "tst_renamelog.moc"
