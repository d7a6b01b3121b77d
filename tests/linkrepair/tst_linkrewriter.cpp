/*
 * Tests the link repair that rewrites links in an HTML page after files were renamed, and the
 * reading of rename pairs from a log. Most cases write a page into a temporary folder, create the
 * current files from a compact "former>current" text, and call fixLinks through repair(). They
 * then compare the page bytes, the hit count, the reported encoding and the backup, which is the
 * page name with "BKR" appended. Cases about escaped names call rewritePage directly on bytes with
 * a collecting sink, so no files are involved. Failure cases set up folders, pipes, links, sparse
 * files, read-only or full tmpfs mounts and unprivileged runs, and check which step failed, on
 * which file, with which errno, and that the page and folder are left as they were.
 */
#include "linkrepair/linkrewriter.h"
#include "linkrepair/logpairs.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// Every repair here uses this page name; the backup is this name with "BKR" appended and the work
// file this name with "Bk" appended, with no dot between.
const QString pageName = u"page.html"_s;

// "former>current|...": the current files are made in `folder` (a current name written as
// "!name" is left out, as a file deleted since). Returns {current paths, former names}.
std::pair<QStringList, QStringList> makePairs(const QString &folder, const QString &pairText)
{
    QStringList currentPaths, formerNames;
    for (const QString &item : pairText.split(u'|', Qt::SkipEmptyParts)) {
        // Example: "a.jpg>!b.jpg" gives at = 5 and current "!b.jpg", so gone is true and
        // folder/b.jpg is not made, yet its path and the former name "a.jpg" are still returned;
        // ">b.jpg" gives at = 0 and an empty former name.
        const qsizetype at = item.indexOf(u'>');
        QString current = item.mid(at + 1);
        const bool gone = current.startsWith(u'!');
        if (gone)
            current.remove(0, 1);
        const QString path = folder + u'/' + current;
        if (!gone) {
            QFile file(path);
            // Failing to create a current file ends the whole test run, since every later check
            // would rest on that file being there.
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot create %s", qPrintable(path));
        }
        // Paths and former names are appended together, so index i of both lists always belongs to
        // the same pair.
        currentPaths.append(path);
        formerNames.append(item.left(at));
    }
    return {currentPaths, formerNames};
}

// Runs the whole file-based repair: creates the current files named in pairText inside folder,
// then hands the page path and the two parallel lists to fixLinks.
LinkRepairResult repair(const QString &page, const QString &folder, const QString &pairText)
{
    const auto [currentPaths, formerNames] = makePairs(folder, pairText);
    return fixLinks(page, currentPaths, formerNames);
}

QByteArray encoded(const char *codec, const QString &text)
{
    // Builds page bytes in the named codec; both the codec and the encoded result are dereferenced
    // at once, so the name must be one TextCodec::forName knows.
    return *TextCodec::forName(codec)->encode(text);
}

QByteArray utf16(const QString &text, bool bigEndian)
{
    // Starts with the byte-order mark for the chosen order, then writes each UTF-16 code unit as
    // two bytes, so a character beyond the BMP becomes two surrogate units. Example: "a" (0x0061)
    // gives FF FE 61 00 little-endian and FE FF 00 61 big-endian.
    QByteArray out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        out.append(bigEndian ? high : low);
        out.append(bigEndian ? low : high);
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, so no test runs on a truncated file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

uint modeOf(const QString &path)
{
    struct stat st;
    // lstat does not follow a symbolic link, and the mask keeps the permission bits together with
    // the set-user-id, set-group-id and sticky bits; for example 0100640 becomes 0640. A missing
    // path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString &path)
{
    struct stat st;
    // Inode number of the path itself, not of a link's target, or 0 when lstat fails; it tells a
    // hard-linked backup from a copy.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A name written one character at a time in the escape `form` picks for each: 0 plain,
// 1 and 2 percent-escaped UTF-8 in upper- and lower-case hex, 3 decimal and 4 hex references.
QString escapedName(const QString &name, int form)
{
    QString out;
    int index = 0;
    for (const char32_t c : name.toUcs4()) {
        const QString plain = QString::fromUcs4(&c, 1);
        // The form shifts which escape each position gets, so across the five forms every kind of
        // escape lands on every position. Example: "a&b" with form 2 gives index 0 → case 2 "%61",
        // index 1 → case 3 "&#38;", index 2 → case 4 "&#x62;".
        switch ((form + index++) % 5) {
        case 0:
            out += plain;
            break;
        case 1:
        case 2: {
            QByteArray hex = plain.toUtf8().toHex();
            // The hex case follows the parity of form, not the case picked for the character: odd
            // forms write upper-case hex, and even forms keep toHex's lower case for the whole
            // name.
            hex = form % 2 ? hex.toUpper() : hex;
            // A character of several UTF-8 bytes becomes one %XX per byte; for example, 写 gives
            // three escapes.
            for (qsizetype k = 0; k < hex.size(); k += 2)
                out += u'%' + QString::fromLatin1(hex.mid(k, 2));
            break;
        }
        case 3:
            out += u"&#"_s + QString::number(uint(c)) + u';';
            break;
        default:
            out += u"&#x"_s + QString::number(uint(c), 16) + u';';
            break;
        }
    }
    return out;
}

// Reads a link value as a browser does: references first, then percent escapes as UTF-8.
QString readBack(const QString &value)
{
    // Matches decimal or hex numeric references and only the five named ones below; any other
    // &name; is left as text.
    static const QRegularExpression reference(u"&(#[xX]?[0-9a-fA-F]+|amp|lt|gt|quot|apos);"_s);
    QString text;
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : reference.globalMatch(value)) {
        // Copies the text between the previous match and this one unchanged.
        text += value.mid(at, m.capturedStart() - at);
        const QString body = m.captured(1);
        if (body.startsWith(u'#')) {
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            // Hex is told by an x or X after the #, and the digits after it are then parsed in
            // base 16, otherwise in base 10. Example: "#x5199" parses "5199" in base 16.
            const char32_t c = body.mid(hex ? 2 : 1).toUInt(nullptr, hex ? 16 : 10);
            text += QString::fromUcs4(&c, 1);
        } else {
            text += body == u"amp"_s    ? u"&"_s
                    : body == u"lt"_s   ? u"<"_s
                    : body == u"gt"_s   ? u">"_s
                    : body == u"quot"_s ? u"\""_s
                                        : u"'"_s;
        }
        at = m.capturedEnd();
    }
    text += value.mid(at);
    // Percent escapes are decoded only after all references, on the UTF-8 bytes of the whole text,
    // so a character spread over several %XX escapes comes back as one character.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// Why a repair failed, for the test's own message.
QByteArray why(const LinkRepairResult &result)
{
    // Joins the failure number, the failed path and the error text into QVERIFY2's message.
    return QByteArray::number(int(result.failure)) + ' ' + result.failedPath.toUtf8() + ": " +
           result.failedResult.text().toUtf8();
}

} // namespace

// Lets the Failure enum serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(torvane::LinkRepairResult::Failure)

class LinkRewriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each slot with a _data partner runs once for every row that partner adds.
    void repairs_data();
    void repairs();
    void encodings_data();
    void encodings();
    void escapedNames_data();
    void escapedNames();
    void escapedNamesReadBackAsCurrent_data();
    void escapedNamesReadBackAsCurrent();
    void systemEncodingForUndeclaredPages();
    void currentNameTheEncodingCannotHold();
    void leftoversOfEarlierRuns();
    void keepsPermissionBits_data();
    void keepsPermissionBits();
    void symbolicLinkPage_data();
    void symbolicLinkPage();
    void pageThatIsNoFile_data();
    void pageThatIsNoFile();
    void unreadablePage();
    void readOnlyFolder();
    void readOnlyFileSystem();
    void fullDisk();
    void leftoverThatCannotBeRemoved_data();
    void leftoverThatCannotBeRemoved();
    void backupCopiedWhereNoHardLinkIsAllowed();
    void largeOneLinePage();
    void pairsOnlyForNamesALogCanHold();
};

void LinkRewriterTest::repairs_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("hits");

    const QString ab = u"a.jpg>b.jpg"_s;
    // href, src and background are found in any letter case, and each of the three lines counts as
    // one hit.
    QTest::newRow("markers in any letter case")
        << "<A HREF=\"a.jpg\">\r\n<img Src=\"a.jpg\">\r\n<body Background=\"a.jpg\">\r\n"_ba << ab
        << "<A HREF=\"b.jpg\">\r\n<img Src=\"b.jpg\">\r\n<body Background=\"b.jpg\">\r\n"_ba << 3;
    // A blank between the attribute name and the equals sign keeps the line from counting as a
    // link line, so nothing is replaced.
    QTest::newRow("blank before the equals sign") << "<a href =\"a.jpg\">a.jpg</a>\r\n"_ba << ab
                                                  << "<a href =\"a.jpg\">a.jpg</a>\r\n"_ba << 0;
    // All three occurrences are replaced, the alt value too, yet hits grows by one for each pair
    // found on a line, not for each occurrence.
    QTest::newRow("three times in a line count once")
        << "<a href=\"a.jpg\"><img src=\"a.jpg\" alt=\"a.jpg\"></a>\r\n"_ba << ab
        << "<a href=\"b.jpg\"><img src=\"b.jpg\" alt=\"b.jpg\"></a>\r\n"_ba << 1;
    QTest::newRow("two names count twice")
        << "<a href=\"a.jpg\"><img src=\"c.gif\"></a>\r\n"_ba << u"a.jpg>b.jpg|c.gif>d.gif"_s
        << "<a href=\"b.jpg\"><img src=\"d.gif\"></a>\r\n"_ba << 2;
    // Each file's link goes to its own new name, also where the files took each other's names.
    QTest::newRow("chained pairs") << "<img src=\"x.gif\">\r\n"_ba << u"x.gif>y.gif|y.gif>z.gif"_s
                                   << "<img src=\"y.gif\">\r\n"_ba << 1;
    // Replacements are made in one pass over the original line: in the chained row x.gif becomes
    // y.gif without then becoming z.gif, and here two swapped names really swap.
    QTest::newRow("swapped files")
        << "<a href=\"x.gif\"><img src=\"y.gif\"></a>\r\n"_ba << u"x.gif>y.gif|y.gif>x.gif"_s
        << "<a href=\"y.gif\"><img src=\"x.gif\"></a>\r\n"_ba << 2;
    // The former name matches without regard to letter case, and the current name is written in
    // its own case.
    QTest::newRow("case only") << "<img src=\"img.JPG\">\r\n"_ba << u"IMG.JPG>IMG.jpg"_s
                               << "<img src=\"IMG.jpg\">\r\n"_ba << 1;
    // A link already spelled as the current name still matches the former name case-insensitively,
    // is rewritten to the same bytes and counts as a hit.
    QTest::newRow("case only, already current")
        << "<img src=\"IMG.jpg\">\r\n"_ba << u"IMG.JPG>IMG.jpg"_s << "<img src=\"IMG.jpg\">\r\n"_ba
        << 1;
    // Once a line has a link marker, the name is replaced anywhere in it, including other
    // attributes and visible text.
    QTest::newRow("visible text and other attributes")
        << "<a href=\"x.html\" title=\"a.jpg\">a.jpg</a>\r\n"_ba << ab
        << "<a href=\"x.html\" title=\"b.jpg\">b.jpg</a>\r\n"_ba << 1;
    // Lines without href, src or background are left as they are, even when they hold the name.
    QTest::newRow("name in a line without marker")
        << "<p>a.jpg</p>\r\n<a href=\"a.jpg\">\r\n"_ba << ab
        << "<p>a.jpg</p>\r\n<a href=\"b.jpg\">\r\n"_ba << 1;
    // Each line is judged alone: the title line has no marker of its own, so a tag split by a CRLF
    // or an LF break gets no replacement.
    QTest::newRow("tag split over two lines")
        << "<a href=\"x.html\"\r\n title=\"a.jpg\">\r\n"_ba << ab
        << "<a href=\"x.html\"\r\n title=\"a.jpg\">\r\n"_ba << 0;
    QTest::newRow("tag split over two lines by LF")
        << "<a href=\"x.html\"\n title=\"a.jpg\">\n"_ba << ab
        << "<a href=\"x.html\"\n title=\"a.jpg\">\n"_ba << 0;
    // A name must stand whole: data.jpg is not a.jpg, while the a.jpg after the slash in img/a.jpg
    // is.
    QTest::newRow("whole names only")
        << "<img src=\"data.jpg\"><img src=\"img/a.jpg\">\r\n"_ba << ab
        << "<img src=\"data.jpg\"><img src=\"img/b.jpg\">\r\n"_ba << 1;
    // CRLF, a lone CR, LF and an empty line all end lines, and the last line has no end at all;
    // each end is written back as found.
    QTest::newRow("each line keeps its end")
        << "<a href=a.jpg>\r\n<a href=a.jpg>\r<a href=a.jpg>\n\n<a href=a.jpg>"_ba << ab
        << "<a href=b.jpg>\r\n<a href=b.jpg>\r<a href=b.jpg>\n\n<a href=b.jpg>"_ba << 4;
    // With no hit, even mixed line ends, a tab and a trailing blank come back byte for byte.
    QTest::newRow("no hits: byte for byte")
        << "x\r\ny\rz\n\n\r\r\n<a href=\"c.jpg\">\r\n\tlast "_ba << ab
        << "x\r\ny\rz\n\n\r\r\n<a href=\"c.jpg\">\r\n\tlast "_ba << 0;
    // Even with no pairs, repairs() expects a backup equal to the page, as it does for every row.
    QTest::newRow("no pairs") << "<a href=\"a.jpg\">\r\n"_ba << QString()
                              << "<a href=\"a.jpg\">\r\n"_ba << 0;
    // A pair whose current file is gone, or whose former name is empty, is dropped, so the page
    // stays unchanged.
    QTest::newRow("file gone since")
        << "<a href=\"a.jpg\">\r\n"_ba << u"a.jpg>!b.jpg"_s << "<a href=\"a.jpg\">\r\n"_ba << 0;
    QTest::newRow("empty former name")
        << "<a href=\"a.jpg\">\r\n"_ba << u">b.jpg"_s << "<a href=\"a.jpg\">\r\n"_ba << 0;
    // NUL bytes inside and after lines are kept, and the line holding them is still repaired.
    QTest::newRow("NUL bytes") << "<a href=\"a.jpg\">\0x\0</a>\r\n\0\0"_ba << ab
                               << "<a href=\"b.jpg\">\0x\0</a>\r\n\0\0"_ba << 1;
    // A UTF-8 byte-order mark that is not at the start of the page is ordinary content and stays
    // where it is.
    QTest::newRow("byte-order mark inside the page")
        << "x\r\n\xEF\xBB\xBF<a href=a.jpg>\r\n"_ba << ab
        << "x\r\n\xEF\xBB\xBF<a href=b.jpg>\r\n"_ba << 1;
    // Names are matched literally: + ( ) [ ] carry no pattern meaning, and the dot in a.jpg does
    // not match the x in axjpg.
    QTest::newRow("names are plain text")
        << "<a href=\"a+(b).jpg\"><img src=\"[x].png\" alt=\"axjpg\">a.jpg</a>\r\n"_ba
        << u"a+(b).jpg>c.jpg|[x].png>d.png|a.jpg>e.jpg"_s
        << "<a href=\"c.jpg\"><img src=\"d.png\" alt=\"axjpg\">e.jpg</a>\r\n"_ba << 3;
    // The blank in "my photo 1.jpg" ties "photo 1.jpg" to the longer name, so only the src value
    // changes.
    QTest::newRow("a name with a blank inside a longer one")
        << "<a href=\"my photo 1.jpg\">my photo 1.jpg</a> <img src=\"photo 1.jpg\">\r\n"_ba
        << u"photo 1.jpg>P1.jpg"_s
        << "<a href=\"my photo 1.jpg\">my photo 1.jpg</a> <img src=\"P1.jpg\">\r\n"_ba << 1;
    // 写真.jpg followed directly by letters in the visible text is not a whole name and stays; only
    // the href value changes.
    QTest::newRow("Japanese names")
        << u"<a href=\"写真.jpg\">写真.jpgです</a>\n"_s.toUtf8() << u"写真.jpg>旅行.jpg"_s
        << u"<a href=\"旅行.jpg\">写真.jpgです</a>\n"_s.toUtf8() << 1;
    // An empty page gives an empty result, an empty backup and no hits.
    QTest::newRow("empty page") << QByteArray() << ab << QByteArray() << 0;
}

void LinkRewriterTest::repairs()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, pairs);
    QFETCH(QByteArray, expected);
    QFETCH(int, hits);

    TestDir dir;
    dir.createFile(pageName, page);
    // Listed before repair() makes the current files, so the loop below can tell which names the
    // run added.
    const QStringList before = dir.entries();
    const LinkRepairResult result = repair(dir.filePath(pageName), dir.path(), pairs);
    QVERIFY2(result.ok(), why(result).constData());
    QCOMPARE(dir.read(pageName), expected);
    QCOMPARE(result.hits, hits);
    // The backup holds the page bytes from before the repair.
    QCOMPARE(dir.read(pageName + u"BKR"_s), page);
    QStringList after = before;
    // A new name is expected only if it is a current file; the BKR backup is added once below, and
    // a name ending in Bk is left out, so a work file still present makes the listing differ.
    for (const QString &name : dir.entries()) {
        if (!before.contains(name) && name != pageName + u"BKR"_s && !name.endsWith(u"Bk"_s))
            after.append(name); // the current files
    }
    after.append(pageName + u"BKR"_s);
    // The expected list is sorted before the order-sensitive list comparison.
    after.sort();
    QCOMPARE(dir.entries(), after);
}

void LinkRewriterTest::encodings_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("hits");
    // encoding is the codec name the repair reports using, and skipped counts the lines it left as
    // they were because they could not be read.
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<int>("skipped");

    const QString meta =
        u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"_s;
    // A meta charset of Shift_JIS is reported as CP932, and the page is built and expected through
    // the CP932 codec.
    QTest::newRow("Shift_JIS by meta tag")
        << encoded("CP932", meta + u"<a href=\"写真.jpg\">①写真</a>\r\n"_s)
        << u"写真.jpg>旅行.jpg"_s
        << encoded("CP932", meta + u"<a href=\"旅行.jpg\">①写真</a>\r\n"_s) << 1 << "CP932"_ba << 0;
    // ヂ is 0x83 0x61: its second byte is an "a".
    QTest::newRow("Shift_JIS second byte is no letter")
        << encoded("CP932", meta + u"<a href=\"ヂ.jpg\">a.jpg</a>\r\n"_s) << u"a.jpg>b.jpg"_s
        << encoded("CP932", meta + u"<a href=\"ヂ.jpg\">b.jpg</a>\r\n"_s) << 1 << "CP932"_ba << 0;
    // ∵ and 纊 have two encodings each (NEC and IBM rows); only the replaced name may change.
    const QByteArray sjisMeta = encoded("CP932", meta);
    // The expected bytes are written out literally rather than re-encoded, so a change to any byte
    // beside the replaced name shows up.
    QTest::newRow("Shift_JIS bytes beside the name kept")
        << sjisMeta + "<a href=\"a.jpg\">\x87\x9A\xED\x40</a><img src=\"a.jpg\">\xED\x40\r\n"_ba
        << u"a.jpg>写真.jpg"_s
        << sjisMeta + "<a href=\"\x8E\xCA\x90\x5E.jpg\">\x87\x9A\xED\x40</a><img src=\"\x8E\xCA"
                      "\x90\x5E.jpg\">\xED\x40\r\n"_ba
        << 1 << "CP932"_ba << 0;
    // Here the former name holds one of those characters, and it is still found in the page's
    // bytes.
    QTest::newRow("Shift_JIS name beside such bytes")
        << sjisMeta + "<a href=\"\x87\x9A.jpg\">\xED\x40\r\n"_ba << u"∵.jpg>b.jpg"_s
        << sjisMeta + "<a href=\"b.jpg\">\xED\x40\r\n"_ba << 1 << "CP932"_ba << 0;
    // An upper-case charset attribute with an unquoted lower-case value is read, and the encoding
    // is reported as EUC-JP.
    QTest::newRow("meta charset without quotes")
        << encoded("EUC-JP", u"<META CHARSET=euc-jp>\n<a href=\"写真.jpg\">\n"_s)
        << u"写真.jpg>旅行.jpg"_s
        << encoded("EUC-JP", u"<META CHARSET=euc-jp>\n<a href=\"旅行.jpg\">\n"_s) << 1
        << "EUC-JP"_ba << 0;
    // A UTF-8 byte-order mark at the start sets the encoding and is written back.
    QTest::newRow("UTF-8 byte-order mark kept")
        << "\xEF\xBB\xBF<a href=\"a.jpg\">\r\n"_ba << u"a.jpg>b.jpg"_s
        << "\xEF\xBB\xBF<a href=\"b.jpg\">\r\n"_ba << 1 << "UTF-8"_ba << 0;
    // The byte-order mark selects little-endian UTF-16; the p line has no marker and keeps a.jpg,
    // and the current name is written as UTF-16.
    QTest::newRow("UTF-16LE") << utf16(u"<a href=\"a.jpg\">\r\n<p>a.jpg</p>\n"_s, false)
                              << u"a.jpg>写真.jpg"_s
                              << utf16(u"<a href=\"写真.jpg\">\r\n<p>a.jpg</p>\n"_s, false) << 1
                              << "UTF-16LE"_ba << 0;
    // Big-endian, with a lone CR between the lines and no end after the last one.
    QTest::newRow("UTF-16BE") << utf16(u"<p>a.jpg</p>\r<a href=\"a.jpg\">"_s, true)
                              << u"a.jpg>b.jpg"_s
                              << utf16(u"<p>a.jpg</p>\r<a href=\"b.jpg\">"_s, true) << 1
                              << "UTF-16BE"_ba << 0;
    // A charset name no codec knows falls back to UTF-8, and the page is still repaired with no
    // skipped line.
    QTest::newRow("unknown charset")
        << u"<meta charset=\"x-nonsense\">\n<a href=\"写真.jpg\">\n"_s.toUtf8()
        << u"写真.jpg>旅行.jpg"_s
        << u"<meta charset=\"x-nonsense\">\n<a href=\"旅行.jpg\">\n"_s.toUtf8() << 1 << "UTF-8"_ba
        << 0;
    // A line with bytes that are invalid in UTF-8 keeps even its own link unchanged and counts in
    // skipped, while the next line is repaired.
    QTest::newRow("invalid line of a UTF-8 page")
        << "<meta charset=\"utf-8\">\n<a href=\"a.jpg\">\xFF\xFE</a>\n<a href=\"a.jpg\">\n"_ba
        << u"a.jpg>b.jpg"_s
        << "<meta charset=\"utf-8\">\n<a href=\"a.jpg\">\xFF\xFE</a>\n<a href=\"b.jpg\">\n"_ba << 1
        << "UTF-8"_ba << 1;
    // No declaration and not UTF-8: the system's encoding (UTF-8 here) cannot read the Shift_JIS
    // line, which stays as it was; the ASCII line is repaired.
    QTest::newRow("undeclared Shift_JIS under UTF-8")
        << "<a href=\"a.jpg\">\x8e\xca\x90\x5e</a>\r\n<a href=\"a.jpg\">\r\n"_ba << u"a.jpg>b.jpg"_s
        << "<a href=\"a.jpg\">\x8e\xca\x90\x5e</a>\r\n<a href=\"b.jpg\">\r\n"_ba << 1 << "UTF-8"_ba
        << 1;
}

void LinkRewriterTest::encodings()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, pairs);
    QFETCH(QByteArray, expected);
    QFETCH(int, hits);
    QFETCH(QByteArray, encoding);
    QFETCH(int, skipped);

    TestDir dir;
    dir.createFile(pageName, page);
    const LinkRepairResult result = repair(dir.filePath(pageName), dir.path(), pairs);
    QVERIFY2(result.ok(), why(result).constData());
    QCOMPARE(dir.read(pageName), expected);
    QCOMPARE(result.hits, hits);
    // Besides the bytes, the reported codec and the number of skipped lines must match the row.
    QCOMPARE(result.encoding, encoding);
    QCOMPARE(result.skippedLines, skipped);
    QCOMPARE(dir.read(pageName + u"BKR"_s), page);
}

// Names in link values written percent-escaped or with character references come back in the
// form they were found in.
void LinkRewriterTest::escapedNames_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("hits");

    const QString photo = u"写真.jpg>旅行.jpg"_s;
    // The replacement is escaped the same way the found name was, keeping upper- or lower-case
    // hex.
    QTest::newRow("percent UTF-8, upper-case hex")
        << "<a href=\"%E5%86%99%E7%9C%9F.jpg\">\r\n"_ba << photo
        << "<a href=\"%E6%97%85%E8%A1%8C.jpg\">\r\n"_ba << 1;
    QTest::newRow("percent UTF-8, lower-case hex")
        << "<img SRC='img/%e5%86%99%e7%9c%9f.jpg'>\r\n"_ba << photo
        << "<img SRC='img/%e6%97%85%e8%a1%8c.jpg'>\r\n"_ba << 1;
    // Only characters that were escaped in the value are escaped in the new name: the blank
    // becomes %20 and the parentheses stay plain.
    QTest::newRow("blank as %20, other characters as found")
        << "<a href=\"%E5%86%99%E7%9C%9F%20(1).jpg\">\r\n"_ba << u"写真 (1).jpg>旅行 (2).jpg"_s
        << "<a href=\"%E6%97%85%E8%A1%8C%20(2).jpg\">\r\n"_ba << 1;
    // The new name's blank is written as %20 because the value escaped its own blank.
    QTest::newRow("a new blank escaped as the value's blanks")
        << "<a href=\"my%20photo.jpg\">\r\n"_ba << u"my photo.jpg>new name.jpg"_s
        << "<a href=\"new%20name.jpg\">\r\n"_ba << 1;
    // The hex case for the new name's escapes comes from other escapes in the value, here lower
    // case, although the matched name itself had none.
    QTest::newRow("hex case from the rest of the value")
        << "<a href=\"%e5%86%99/photo%201.jpg\">\r\n"_ba << u"photo 1.jpg>写真 1.jpg"_s
        << "<a href=\"%e5%86%99/%e5%86%99%e7%9c%9f%201.jpg\">\r\n"_ba << 1;
    // A four-byte UTF-8 character beyond the BMP is decoded and re-escaped whole.
    QTest::newRow("percent UTF-8 beyond the BMP")
        << "<a href=\"%F0%9F%98%80.png\">\r\n"_ba << u"😀.png>😁.png"_s
        << "<a href=\"%F0%9F%98%81.png\">\r\n"_ba << 1;
    // Each srcset candidate is checked on its own: img/my%20photo.jpg matches, while the @2
    // candidate is a different name and stays.
    QTest::newRow("srcset candidates")
        << "<img src=\"a.jpg\" srcset=\"img/my%20photo.jpg 1x, img/my%20photo@2.jpg 2x\">\r\n"_ba
        << u"my photo.jpg>new name.jpg"_s
        << "<img src=\"a.jpg\" srcset=\"img/new%20name.jpg 1x, img/my%20photo@2.jpg 2x\">\r\n"_ba
        << 1;
    // A decoded blank belongs to the longer name, as a plain one does.
    QTest::newRow("a decoded blank inside a longer name")
        << "<a href=\"photo%201.jpg\">\r\n"_ba << u"1.jpg>2.jpg"_s
        << "<a href=\"photo%201.jpg\">\r\n"_ba << 0;
    // After %20 is decoded the whole name matches, and the current name's blank is escaped again.
    QTest::newRow("a name with a decoded blank")
        << "<a href=\"photo%201.jpg\">\r\n"_ba << u"photo 1.jpg>photo 2.jpg"_s
        << "<a href=\"photo%202.jpg\">\r\n"_ba << 1;
    // &amp; in the link value decodes to &, so the name matches, and the new name's & is written
    // back as &amp;; the visible text is outside any link value, where nothing is decoded, so it
    // stays.
    QTest::newRow("&amp;") << "<a href=\"a&amp;b.jpg\">a&amp;b.jpg</a>\r\n"_ba
                           << u"a&b.jpg>c&d.jpg"_s
                           << "<a href=\"c&amp;d.jpg\">a&amp;b.jpg</a>\r\n"_ba << 1;
    // Decimal references are answered with decimal references.
    QTest::newRow("decimal references") << "<a href=\"&#20889;&#30495;.jpg\">\r\n"_ba << photo
                                        << "<a href=\"&#26053;&#34892;.jpg\">\r\n"_ba << 1;
    QTest::newRow("hex references, lower case")
        << "<a href=\"&#x5199;&#x771f;.jpg\">\r\n"_ba << photo
        << "<a href=\"&#x65c5;&#x884c;.jpg\">\r\n"_ba << 1;
    // The x and the hex digits keep the letter case they were found in.
    QTest::newRow("hex references, upper case X")
        << "<a href=\"&#X5199;&#X771F;.jpg\">\r\n"_ba << photo
        << "<a href=\"&#X65C5;&#X884C;.jpg\">\r\n"_ba << 1;
    // A % in the new name becomes %25 in a percent-escaped value, and & becomes &amp; in a
    // reference-escaped one; the other characters stay plain in each.
    QTest::newRow("escape characters in the current name")
        << "<a href=\"%E5%86%99.jpg\"><a href=\"&#x5199;.jpg\">\r\n"_ba
        << u"写.jpg>100% & more.jpg"_s
        << "<a href=\"100%25 & more.jpg\"><a href=\"100% &amp; more.jpg\">\r\n"_ba << 1;
    // Characters that would close the value are escaped: %27 in a single-quoted percent value,
    // &apos; in a single-quoted reference value, and in the unquoted value the blank, the quotes
    // and > as well.
    QTest::newRow("characters that would end the value")
        << "<a href='%E5%86%99.jpg'><a href='&#x5199;.jpg'><a href=%E5%86%99.jpg>\r\n"_ba
        << u"写.jpg>Bob's \"1\">.jpg"_s
        << "<a href='Bob%27s \"1\">.jpg'><a href='Bob&apos;s \"1\">.jpg'><a href=Bob%27s%20%221%22%3E.jpg>\r\n"_ba
        << 1;
    // # and ? would end the path, so they are escaped in a percent-escaped value; in a
    // reference-escaped value they are written as they are.
    QTest::newRow("characters ending a path in a percent-escaped value")
        << "<a href=\"%E5%86%99.jpg\"><a href=\"&#x5199;.jpg\">\r\n"_ba << u"写.jpg>a#b?.jpg"_s
        << "<a href=\"a%23b%3F.jpg\"><a href=\"a#b?.jpg\">\r\n"_ba << 1;
    QTest::newRow("plain and escaped names in one line")
        << u"<a href=\"a.jpg\"><img src=\"%E5%86%99%E7%9C%9F.jpg\" alt=\"写真.jpg\"></a>\r\n"_s
               .toUtf8()
        << u"a.jpg>b.jpg|"_s + photo
        << u"<a href=\"b.jpg\"><img src=\"%E6%97%85%E8%A1%8C.jpg\" alt=\"旅行.jpg\"></a>\r\n"_s
               .toUtf8()
        << 2;
    // A pair counts once per line, whether it was found plain, escaped or both.
    QTest::newRow("a pair found plain and escaped counts once")
        << u"<a href=\"写真.jpg\"><img src=\"%E5%86%99%E7%9C%9F.jpg\">\r\n"_s.toUtf8() << photo
        << u"<a href=\"旅行.jpg\"><img src=\"%E6%97%85%E8%A1%8C.jpg\">\r\n"_s.toUtf8() << 1;
    // Every occurrence in one value is replaced, each keeping its own form.
    QTest::newRow("several names in one value")
        << "<a href=\"%E5%86%99%E7%9C%9F.jpg 1x, a.jpg 2x, %E5%86%99%E7%9C%9F.jpg 3x\">\r\n"_ba
        << photo + u"|a.jpg>b.jpg"_s
        << "<a href=\"%E6%97%85%E8%A1%8C.jpg 1x, b.jpg 2x, %E6%97%85%E8%A1%8C.jpg 3x\">\r\n"_ba
        << 2;
    // %78.gif is read as x.gif and gets y.gif, so swapping still works when one side is escaped.
    QTest::newRow("swapped files, one escaped")
        << "<img src=\"%78.gif\"><img src=\"y.gif\">\r\n"_ba << u"x.gif>y.gif|y.gif>x.gif"_s
        << "<img src=\"y.gif\"><img src=\"x.gif\">\r\n"_ba << 2;
    // a%20b.jpg is itself a former name and is found as written, and its replacement is written
    // plain.
    QTest::newRow("a name that only looks escaped is plain")
        << "<a href=\"a%20b.jpg\">\r\n"_ba << u"a%20b.jpg>c.jpg"_s << "<a href=\"c.jpg\">\r\n"_ba
        << 1;
    // A name found literally in the value is matched as written before any decoding, and where
    // both readings match a pair, the literal one is used.
    QTest::newRow("the plain reading wins over the decoded one")
        << "<a href=\"a%20b.jpg\">\r\n"_ba << u"a b.jpg>d.jpg|a%20b.jpg>c.jpg"_s
        << "<a href=\"c.jpg\">\r\n"_ba << 1;
    // The plain pass replaces a.jpg inside an escaped value and writes b&c.jpg as it is, without
    // turning & into &amp;.
    QTest::newRow("a plain name in an escaped value is the plain pass's")
        << "<a href=\"view?p=1&amp;f=a.jpg\">\r\n"_ba << u"a.jpg>b&c.jpg"_s
        << "<a href=\"view?p=1&amp;f=b&c.jpg\">\r\n"_ba << 1;
    // A % without two hex digits after it, %zz, and escapes that do not form valid UTF-8 are left
    // as text, so no pair is found.
    QTest::newRow("invalid escapes stay text")
        << "<a href=\"100%/%E5%86%99%E7%9C.jpg\"><a href=\"%zz/%C0%AF.jpg\">\r\n"_ba
        << photo + u"|/.jpg>x.jpg"_s
        << "<a href=\"100%/%E5%86%99%E7%9C.jpg\"><a href=\"%zz/%C0%AF.jpg\">\r\n"_ba << 0;
    // A stray % does not stop the valid escapes after it from being decoded and matched.
    QTest::newRow("a stray % beside a valid escape")
        << "<a href=\"100%/%E5%86%99%E7%9C%9F.jpg\">\r\n"_ba << photo
        << "<a href=\"100%/%E6%97%85%E8%A1%8C.jpg\">\r\n"_ba << 1;
    // Unknown named references and a numeric one without its closing semicolon stay text; only the
    // terminated &#20889; is read.
    QTest::newRow("unknown and unterminated references stay text")
        << "<a href=\"&foo;/&#x5199/&#20889;.jpg\">\r\n"_ba << u"写.jpg>x.jpg"_s
        << "<a href=\"&foo;/&#x5199/x.jpg\">\r\n"_ba << 1;
    // Decoding applies to unquoted link values too; alt is not a link value, so the escaped
    // a&amp;b.jpg there stays.
    QTest::newRow("unquoted values")
        << "<a href=%E5%86%99%E7%9C%9F.jpg><img src=a&amp;b.jpg alt=a&amp;b.jpg>\r\n"_ba
        << photo + u"|a&b.jpg>c.jpg"_s
        << "<a href=%E6%97%85%E8%A1%8C.jpg><img src=c.jpg alt=a&amp;b.jpg>\r\n"_ba << 2;
    // Blanks after the equals sign still mark a link value; title is not one, so its escaped name
    // stays.
    QTest::newRow("blanks around the equals sign")
        << "<a href= \"%E5%86%99%E7%9C%9F.jpg\" title=\"%E5%86%99%E7%9C%9F.jpg\">\r\n"_ba << photo
        << "<a href= \"%E6%97%85%E8%A1%8C.jpg\" title=\"%E5%86%99%E7%9C%9F.jpg\">\r\n"_ba << 1;
    // Escaped names are decoded only inside link values, so a line without a marker keeps them.
    QTest::newRow("no link marker") << "<p>%E5%86%99%E7%9C%9F.jpg</p>\r\n"_ba << photo
                                    << "<p>%E5%86%99%E7%9C%9F.jpg</p>\r\n"_ba << 0;
    // On a UTF-16 page, percent escapes are still read as UTF-8 bytes.
    QTest::newRow("UTF-16 page") << utf16(u"<a href=\"%E5%86%99%E7%9C%9F.jpg\">\r\n"_s, false)
                                 << photo
                                 << utf16(u"<a href=\"%E6%97%85%E8%A1%8C.jpg\">\r\n"_s, false) << 1;
    const QString meta = u"<meta charset=\"Shift_JIS\">\r\n"_s;
    // The meta declaration overrides the UTF-8 codec passed to rewritePage: the page stays
    // Shift_JIS, its percent escapes are still UTF-8, and the plain visible name is replaced in
    // Shift_JIS too.
    QTest::newRow("percent escapes are UTF-8 on a Shift_JIS page")
        << encoded("CP932", meta + u"<a href=\"%E5%86%99%E7%9C%9F.jpg\">写真.jpg</a>\r\n"_s)
        << photo
        << encoded("CP932", meta + u"<a href=\"%E6%97%85%E8%A1%8C.jpg\">旅行.jpg</a>\r\n"_s) << 1;
}

void LinkRewriterTest::escapedNames()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, pairs);
    QFETCH(QByteArray, expected);
    QFETCH(int, hits);

    // Splits the same former>current text as makePairs does, but into NamePair values, since
    // rewritePage needs no files.
    QList<NamePair> namePairs;
    for (const QString &item : pairs.split(u'|', Qt::SkipEmptyParts)) {
        const qsizetype at = item.indexOf(u'>');
        namePairs.append({item.left(at), item.mid(at + 1)});
    }
    QByteArray out;
    const LinkRepairResult result =
        rewritePage(page, namePairs, *TextCodec::forName("UTF-8"), [&](QByteArrayView bytes) {
            out += bytes;
            return true;
        });
    QCOMPARE(out, expected);
    QCOMPARE(result.hits, hits);
}

// However a former name's characters were escaped, the value written reads back as the current
// name, and the rest of the line stays as it was.
void LinkRewriterTest::escapedNamesReadBackAsCurrent_data()
{
    QTest::addColumn<QString>("former");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("form");

    // Each current name is full of characters that need escaping in a link value: &, %, <, >, ;,
    // #, ?, blanks and a character beyond the BMP.
    const QList<std::pair<QString, QString>> pairs{{u"写真 (1).jpg"_s, u"旅行 & 2%.jpg"_s},
                                                   {u"photo 1.jpg"_s, u"😀 <x>.jpg"_s},
                                                   {u"a&b ü.png"_s, u"c;d#e?.png"_s}};
    // Three pairs times five forms give fifteen rows.
    for (const auto &[former, current] : pairs) {
        for (int form = 0; form < 5; ++form)
            QTest::addRow("%s, form %d", qPrintable(former), form) << former << current << form;
    }
}

void LinkRewriterTest::escapedNamesReadBackAsCurrent()
{
    QFETCH(QString, former);
    QFETCH(QString, current);
    QFETCH(int, form);

    const QString written = escapedName(former, form);
    // head and tail carry &amp; and %41 outside the link value and in another attribute, and tail
    // repeats the escaped name as visible text; all of these must come back unchanged.
    const QString head = u"<p>&amp; %41</p><a title=\"%41\" href=\"img/"_s;
    const QString tail = u"?a=1&amp;b=%41\">"_s + written + u"</a>"_s;
    QByteArray out;
    const LinkRepairResult result =
        rewritePage((head + written + tail).toUtf8(), {{former, current}},
                    *TextCodec::forName("UTF-8"), [&](QByteArrayView bytes) {
                        out += bytes;
                        return true;
                    });
    const QString line = QString::fromUtf8(out);
    QVERIFY2(line.startsWith(head) && line.endsWith(tail), qPrintable(line));
    // The text between head and tail is the rewritten value; it is decoded as a browser would and
    // compared with the current name.
    const QString value = line.sliced(head.size(), line.size() - head.size() - tail.size());
    QCOMPARE(readBack(value), current);
    QCOMPARE(result.hits, 1);
}

void LinkRewriterTest::systemEncodingForUndeclaredPages()
{
    const auto sjis = TextCodec::forName("Shift_JIS");
    // The test needs a Shift_JIS codec on this system.
    QVERIFY(sjis);
    const QByteArray page = encoded("CP932", u"<a href=\"写真.jpg\">写真</a>\r\n"_s);
    QByteArray out;
    // The page declares no charset, so the codec passed in decides, and Shift_JIS is reported as
    // CP932.
    const LinkRepairResult result =
        rewritePage(page, {{u"写真.jpg"_s, u"旅行.jpg"_s}}, *sjis, [&](QByteArrayView bytes) {
            out += bytes;
            return true;
        });
    QCOMPARE(out, encoded("CP932", u"<a href=\"旅行.jpg\">写真</a>\r\n"_s));
    QCOMPARE(result.hits, 1);
    QCOMPARE(result.encoding, "CP932"_ba);
}

void LinkRewriterTest::currentNameTheEncodingCannotHold()
{
    TestDir dir;
    const QByteArray page = "<meta charset=\"shift_jis\">\r\n<a href=\"a.jpg\">\r\n"_ba;
    dir.createFile(pageName, page);
    // Both pairs share the former name; the emoji name cannot be written in Shift_JIS, so it is
    // listed in unwritableNames and the next pair's c.jpg is used.
    const LinkRepairResult result =
        repair(dir.filePath(pageName), dir.path(), u"a.jpg>\U0001F600.jpg|a.jpg>c.jpg"_s);
    QVERIFY(result.ok());
    QCOMPARE(result.unwritableNames, QStringList{u"\U0001F600.jpg"_s});
    QCOMPARE(dir.read(pageName), "<meta charset=\"shift_jis\">\r\n<a href=\"c.jpg\">\r\n"_ba);
    QCOMPARE(result.hits, 1);
}

void LinkRewriterTest::leftoversOfEarlierRuns()
{
    TestDir dir, elsewhere;
    elsewhere.createFile(u"victim.txt"_s, "keep");
    const QByteArray first = "<a href=\"x.gif\">\n"_ba;
    dir.createFile(pageName, first);
    dir.createFile(pageName + u"BKR"_s, "older backup");
    // An older backup that only its owner may read is still replaced by the new backup.
    QVERIFY(QFile::setPermissions(dir.filePath(pageName + u"BKR"_s), QFile::ReadOwner));
    // A link where the work file goes must not redirect the write.
    dir.createSymlink(elsewhere.filePath(u"victim.txt"_s), pageName + u"Bk"_s);

    LinkRepairResult result = repair(dir.filePath(pageName), dir.path(), u"x.gif>y.gif"_s);
    QVERIFY2(result.ok(), why(result).constData());
    // The symbolic link at the work-file path was not written through, and it is gone afterwards.
    QCOMPARE(elsewhere.read(u"victim.txt"_s), "keep"_ba);
    QCOMPARE(dir.read(pageName), "<a href=\"y.gif\">\n"_ba);
    QCOMPARE(dir.read(pageName + u"BKR"_s), first);
    QVERIFY(!dir.exists(pageName + u"Bk"_s));

    // The second run backs up the first one's result; a leftover work file is replaced.
    dir.createFile(pageName + u"Bk"_s, "leftover");
    result = repair(dir.filePath(pageName), dir.path(), u"y.gif>z.gif"_s);
    QVERIFY2(result.ok(), why(result).constData());
    QCOMPARE(dir.read(pageName), "<a href=\"z.gif\">\n"_ba);
    // The backup now holds the first run's result, not the original page.
    QCOMPARE(dir.read(pageName + u"BKR"_s), "<a href=\"y.gif\">\n"_ba);
    QVERIFY(!dir.exists(pageName + u"Bk"_s));
}

void LinkRewriterTest::keepsPermissionBits_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0640") << 0640u << false;
    // The page is repaired although its owner has no write bit.
    QTest::newRow("read-only") << 0444u << false;
    QTest::newRow("0604") << 0604u << false;
    QTest::newRow("another user's") << 0640u << true;
    // 02775 includes set-group-id, which modeOf keeps, so that bit must survive the rewrite too.
    QTest::newRow("set-group-id, another user's") << 02775u << true;
}

void LinkRewriterTest::keepsPermissionBits()
{
    QFETCH(uint, mode);
    QFETCH(bool, otherOwner);
    // Giving the file to another user needs root; the other rows chown the page to its current
    // owner and group, which needs no privilege.
    if (otherOwner && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    TestDir dir;
    dir.createFile(pageName, "<a href=\"a.jpg\">\n");
    const QString page = dir.filePath(pageName);
    const uint owner = otherOwner ? unprivilegedUid : ::geteuid();
    const uint group = otherOwner ? unprivilegedGid : ::getegid();
    QCOMPARE(::chown(QFile::encodeName(page).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(page).constData(), mode), 0);
    const LinkRepairResult result = repair(page, dir.path(), u"a.jpg>b.jpg"_s);
    QVERIFY2(result.ok(), why(result).constData());
    QCOMPARE(dir.read(pageName), "<a href=\"b.jpg\">\n"_ba);
    // The mode, owner and group of the page must be as they were set before the repair.
    QCOMPARE(modeOf(page), mode);
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(page).constData(), &st), 0);
    QCOMPARE(uint(st.st_uid), owner);
    QCOMPARE(uint(st.st_gid), group);
}

void LinkRewriterTest::symbolicLinkPage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("absolute") << u"absolute"_s;
    QTest::newRow("relative") << u"relative"_s;
    QTest::newRow("through another link") << u"chain"_s;
}

void LinkRewriterTest::symbolicLinkPage()
{
    QFETCH(QString, kind);
    TestDir linkDir, targetDir;
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    targetDir.createFile(u"real.html"_s, page);
    const QString real = targetDir.filePath(u"real.html"_s);
    if (kind == u"absolute") {
        linkDir.createSymlink(real, pageName);
    } else if (kind == u"relative") {
        // A relative target, resolved from the link's own folder.
        linkDir.createSymlink(QDir(linkDir.path()).relativeFilePath(real), pageName);
    } else {
        // Two links: the page link points at middle.html by a relative name, and middle.html
        // points at the real file.
        linkDir.createSymlink(real, u"middle.html"_s);
        linkDir.createSymlink(u"middle.html"_s, pageName);
    }
    const QStringList linkEntries = linkDir.entries();
    const QString link = linkDir.filePath(pageName);
    const QString linkTarget = QFile::symLinkTarget(link);

    // The pairs are made in targetDir, beside the real file.
    const LinkRepairResult result = repair(link, targetDir.path(), u"a.jpg>b.jpg"_s);
    QVERIFY2(result.ok(), why(result).constData());
    // The link and its target text stay as they were, and nothing is added to the link's folder;
    // the backup goes beside the real file and is named after it.
    QCOMPARE(QFile::symLinkTarget(link), linkTarget);
    QCOMPARE(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
    QCOMPARE(linkDir.entries(), linkEntries);
    QCOMPARE(targetDir.read(u"real.html"_s), "<a href=\"b.jpg\">\n"_ba);
    QCOMPARE(targetDir.entries(), (QStringList{u"b.jpg"_s, u"real.html"_s, u"real.htmlBKR"_s}));
    QCOMPARE(targetDir.read(u"real.htmlBKR"_s), page);
}

void LinkRewriterTest::pageThatIsNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<LinkRepairResult::Failure>("failure");
    QTest::addColumn<int>("code");
    using Failure = LinkRepairResult::Failure;
    // A folder and a pipe fail at the read step with EINVAL, links that lead nowhere fail at open,
    // and a huge sparse page fails at read with EFBIG.
    QTest::newRow("folder") << u"folder"_s << Failure::Read << EINVAL;
    QTest::newRow("pipe") << u"pipe"_s << Failure::Read << EINVAL;
    QTest::newRow("dangling link") << u"link"_s << Failure::Open << ENOENT;
    QTest::newRow("link loop") << u"loop"_s << Failure::Open << ELOOP;
    QTest::newRow("sparse, far larger than memory") << u"huge"_s << Failure::Read << EFBIG;
}

void LinkRewriterTest::pageThatIsNoFile()
{
    QFETCH(QString, kind);
    QFETCH(LinkRepairResult::Failure, failure);
    QFETCH(int, code);
    TestDir dir;
    const QString page = dir.filePath(pageName);
    // Builds, at the page path, the kind of non-file that the row names; the last branch makes a
    // link that points at itself.
    if (kind == u"folder")
        dir.createFolder(pageName);
    else if (kind == u"pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(page).constData(), 0644), 0);
    else if (kind == u"link")
        dir.createSymlink(dir.filePath(u"nowhere.html"_s), pageName);
    else if (kind == u"huge") {
        dir.createFile(pageName);
        // qint64(64) << 30 is 64 GiB; the shift is done in 64 bits so that it cannot overflow int.
        QVERIFY(QFile::resize(page, qint64(64) << 30));
    } else
        dir.createSymlink(page, pageName);
    // (The huge page is sparse: it takes no room on the disk.)

    const LinkRepairResult result = repair(page, dir.path(), u"a.jpg>b.jpg"_s);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.failedPath, page);
    QCOMPARE(result.failedResult.code, code);
    // Only the current file from makePairs was added: no backup and no work file are left.
    QCOMPARE(dir.entries(), (QStringList{u"b.jpg"_s, pageName}));
    if (kind == u"huge")
        QCOMPARE(QFileInfo(page).size(), qint64(64) << 30);
}

// Failures as an unprivileged user, since root ignores permission bits. Returns 0 when the
// repair failed at `failure`, on the file `expectedName` with the error `code`.
static int failsAt(const QString &page, const QStringList &currentPaths,
                   const QStringList &formerNames, LinkRepairResult::Failure failure,
                   const QString &expectedName, int code)
{
    const LinkRepairResult result = fixLinks(page, currentPaths, formerNames);
    // 1 means the repair succeeded where it should have failed, and 2 that it failed elsewhere;
    // only the file name of failedPath is compared.
    if (result.ok())
        return 1;
    return result.failure == failure && QFileInfo(result.failedPath).fileName() == expectedName &&
                   result.failedResult.code == code
               ? 0
               : 2;
}

void LinkRewriterTest::unreadablePage()
{
    TestDir dir;
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    dir.createFile(pageName, page);
    // The current files are made before the unprivileged part begins.
    const auto [currentPaths, formerNames] = makePairs(dir.path(), u"a.jpg>b.jpg"_s);
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    // Write-only for the owner, so the unprivileged run cannot read the page.
    QVERIFY(QFile::setPermissions(dir.filePath(pageName), QFile::WriteOwner));
    QCOMPARE(runUnprivileged([&] {
                 return failsAt(dir.filePath(pageName), currentPaths, formerNames,
                                LinkRepairResult::Failure::Read, pageName, EACCES);
             }),
             0);
    // After the read failure nothing was added and the page is unchanged.
    QCOMPARE(dir.entries(), (QStringList{u"b.jpg"_s, pageName}));
    QCOMPARE(dir.read(pageName), page);
}

void LinkRewriterTest::readOnlyFolder()
{
    TestDir dir;
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    dir.createFile(u"site/"_s + pageName, page);
    const QString folder = dir.filePath(u"site"_s);
    const auto [currentPaths, formerNames] = makePairs(folder, u"a.jpg>b.jpg"_s);
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    // Read and search only: the page can be read, but no file can be created in the folder, so
    // creating the work file fails.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(runUnprivileged([&] {
                 return failsAt(folder + u'/' + pageName, currentPaths, formerNames,
                                LinkRepairResult::Failure::CreateWork, pageName + u"Bk"_s, EACCES);
             }),
             0);
    // Neither a work file nor a backup was created in the folder.
    QCOMPARE(QDir(folder).entryList(QDir::Files), (QStringList{u"b.jpg"_s, pageName}));
    QCOMPARE(dir.read(u"site/"_s + pageName), page);
}

void LinkRewriterTest::readOnlyFileSystem()
{
    REQUIRE_PRIVATE_TMPFS();
    TestDir dir;
    const QString mount = dir.path();
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    // A 1 MiB tmpfs is mounted over the test folder, and all steps run inside the lambda, which
    // returns 0 on success and otherwise a number naming the step that went wrong.
    QCOMPARE(runWithTmpfs(mount, 1 << 20,
                          [&] {
                              writeFile(mount + u'/' + pageName, page);
                              const auto [currentPaths, formerNames] =
                                  makePairs(mount, u"a.jpg>b.jpg"_s);
                              // 3 when the remount itself fails, so that case is told apart from a
                              // wrong repair failure.
                              if (!remountReadOnly(mount))
                                  return 3;
                              const int failed = failsAt(
                                  mount + u'/' + pageName, currentPaths, formerNames,
                                  LinkRepairResult::Failure::CreateWork, pageName + u"Bk"_s, EROFS);
                              if (failed)
                                  return failed;
                              // 4 when the page bytes changed.
                              return readFile(mount + u'/' + pageName) == page ? 0 : 4;
                          }),
             0);
}

void LinkRewriterTest::fullDisk()
{
    REQUIRE_PRIVATE_TMPFS();
    TestDir dir;
    const QString mount = dir.path();
    // Room for the page, not for a second copy of it.
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba + QByteArray(40000, 'x');
    QCOMPARE(runWithTmpfs(
                 mount, 64 * 1024,
                 [&] {
                     writeFile(mount + u'/' + pageName, page);
                     const auto [currentPaths, formerNames] = makePairs(mount, u"a.jpg>b.jpg"_s);
                     // The failure must come when writing the work file, not when creating it or
                     // making the backup.
                     const int failed =
                         failsAt(mount + u'/' + pageName, currentPaths, formerNames,
                                 LinkRepairResult::Failure::WriteWork, pageName + u"Bk"_s, ENOSPC);
                     if (failed)
                         return failed;
                     if (readFile(mount + u'/' + pageName) != page)
                         return 4;
                     // 5 when anything besides b.jpg and the page is left, such as a partly
                     // written work file or a backup.
                     return QDir(mount).entryList(QDir::Files) == QStringList{u"b.jpg"_s, pageName}
                                ? 0
                                : 5;
                 }),
             0);
}

void LinkRewriterTest::leftoverThatCannotBeRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<LinkRepairResult::Failure>("failure");
    // Each row names the leftover path and the step expected to fail on it.
    QTest::newRow("backup") << pageName + u"BKR"_s << LinkRepairResult::Failure::RemoveBackup;
    QTest::newRow("work file") << pageName + u"Bk"_s << LinkRepairResult::Failure::RemoveLeftover;
}

// A folder where the backup or the work file goes.
void LinkRewriterTest::leftoverThatCannotBeRemoved()
{
    QFETCH(QString, name);
    QFETCH(LinkRepairResult::Failure, failure);
    TestDir dir;
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    dir.createFile(pageName, page);
    // A non-empty folder sits at the backup or work-file path; the repair must fail on it with
    // EISDIR and leave it and its content as they were.
    dir.createFile(name + u"/inside"_s, "x");
    const LinkRepairResult result = repair(dir.filePath(pageName), dir.path(), u"a.jpg>b.jpg"_s);
    QCOMPARE(result.failure, failure);
    QCOMPARE(result.failedPath, dir.filePath(name));
    QCOMPARE(result.failedResult.code, EISDIR);
    QCOMPARE(dir.read(pageName), page);
    QCOMPARE(dir.read(name + u"/inside"_s), "x"_ba);
    QStringList expected{u"b.jpg"_s, pageName, name};
    expected.sort();
    QCOMPARE(dir.entries(), expected);
}

// Where the system refuses a hard link (here: another user's file, under protected hard links),
// the backup is a copy.
void LinkRewriterTest::backupCopiedWhereNoHardLinkIsAllowed()
{
    QFile setting(u"/proc/sys/fs/protected_hardlinks"_s);
    // The kernel setting must read 1, and root is needed to own the page while another user runs
    // the repair.
    if (::geteuid() != 0 || !setting.open(QIODevice::ReadOnly) ||
        setting.readAll().trimmed() != "1")
        QSKIP("needs root and protected hard links");
    TestDir dir;
    const QByteArray page = "<a href=\"a.jpg\">\n"_ba;
    const auto [currentPaths, formerNames] = makePairs(dir.path(), u"a.jpg>b.jpg"_s);
    REQUIRE_UNPRIVILEGED_USER();
    // The folder goes to the unprivileged user first, so that user may create and rename files in
    // it; the page, made afterwards, keeps root as its owner.
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    dir.createFile(pageName, page); // root's, readable by all
    const QString path = dir.filePath(pageName);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // The page's inode before the repair; a hard-linked backup would share it.
    const ino_t original = inodeOf(path);
    QCOMPARE(
        runUnprivileged([&] { return fixLinks(path, currentPaths, formerNames).ok() ? 0 : 1; }), 0);
    QCOMPARE(dir.read(pageName), "<a href=\"b.jpg\">\n"_ba);
    QCOMPARE(dir.read(pageName + u"BKR"_s), page);
    // A different inode shows the backup is a copy; the page keeps mode 0644.
    QVERIFY(inodeOf(dir.filePath(pageName + u"BKR"_s)) != original);
    QCOMPARE(modeOf(path), 0644u);
}

void LinkRewriterTest::largeOneLinePage()
{
    TestDir dir;
    const QByteArray piece = "<img src=\"a.jpg\" alt=\"data.jpg\"> "_ba;
    // The piece is 33 bytes, so count is 1,515,151 and the page is about 50 MB on one line with no
    // line end.
    const qsizetype count = 50 * 1000 * 1000 / piece.size();
    dir.createFile(pageName, piece.repeated(count));
    const LinkRepairResult result = repair(dir.filePath(pageName), dir.path(), u"a.jpg>b.jpg"_s);
    QVERIFY2(result.ok(), why(result).constData());
    // One line and one pair give one hit, though every a.jpg in the line was replaced and every
    // data.jpg stays.
    QCOMPARE(result.hits, 1);
    QVERIFY(dir.read(pageName) == "<img src=\"b.jpg\" alt=\"data.jpg\"> "_ba.repeated(count));
}

void LinkRewriterTest::pairsOnlyForNamesALogCanHold()
{
    // The log says new.jpg was old.jpg; "new.jpg " is another file, which no run logged.
    TestDir dir;
    dir.createFile(u"new.jpg "_s);
    dir.createFile(u"a.jpg"_s);
    // The log is a [renames] section with one current-path=former-path line per rename, each ended
    // by CRLF.
    dir.createFile(u"Rename.log"_s, "[renames]\r\n" +
                                        QFile::encodeName(dir.filePath(u"new.jpg"_s)) + '=' +
                                        QFile::encodeName(dir.filePath(u"old.jpg"_s)) + "\r\n" +
                                        QFile::encodeName(dir.filePath(u"a.jpg"_s)) + '=' +
                                        QFile::encodeName(dir.filePath(u"b.jpg"_s)) + "\r\n");
    // Pairs are asked for "new.jpg " and a.jpg from the listed log; only a.jpg gets one, with its
    // former name reduced to the file name b.jpg.
    const LinkPairs pairs =
        pairsFromLatestLog(dir.path(), {u"new.jpg "_s, u"a.jpg"_s}, {u"Rename.log"_s});
    QCOMPARE(pairs.currentPaths, QStringList{dir.filePath(u"a.jpg"_s)});
    QCOMPARE(pairs.formerNames, QStringList{u"b.jpg"_s});
    QVERIFY(pairs.problem.ok());

    // A log far larger than memory (sparse) gives no pairs and says why.
    QVERIFY(QFile::resize(dir.filePath(u"Rename.log"_s), qint64(64) << 30));
    const LinkPairs none = pairsFromLatestLog(dir.path(), {u"a.jpg"_s}, {u"Rename.log"_s});
    QVERIFY(none.currentPaths.isEmpty());
    // No pairs come back; problem carries EFBIG, and log holds the path of the log that was read.
    QCOMPARE(none.problem.code, EFBIG);
    QCOMPARE(none.log, dir.filePath(u"Rename.log"_s));
}

// Provides a main without a GUI application; the moc output is included because the Q_OBJECT class
// is declared in this file.
QTEST_GUILESS_MAIN(LinkRewriterTest)
#include "tst_linkrewriter.moc"
