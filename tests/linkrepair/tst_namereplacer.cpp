/*
 * Tests NameReplacer, which swaps former file names for current ones in link text, at three
 * levels: one line against fixed rows, one line against the plain reading in referenceReplace
 * (fixed rows and random ones), and whole pages through rewritePage against referenceRewrite.
 * Every row gives its pairs as text that pairsOf turns into NamePair values, so tables stay short.
 * Hits count pairs that matched, not occurrences: three matches of one name give one hit. Rows run
 * through QTest's data-driven slots, each _data function feeding its namesake.
 */
#include "linkrepair/linkrewriter.h"
#include "linkrepair/namereplacer.h"
#include "support/referencerewriter.h"

#include <QRandomGenerator>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// "former>current|former>current" -> pairs
QList<NamePair> pairsOf(const QString &pairText)
{
    // Empty items between bars are dropped by SkipEmptyParts; each item is split at its first '>',
    // so "x>y>" gives former "x" and current "y>", and ">b.jpg" gives an empty former name.
    QList<NamePair> pairs;
    for (const QString &item : pairText.split(u'|', Qt::SkipEmptyParts)) {
        // With no '>' at all, indexOf gives -1, left(-1) gives the whole item and mid(0) the whole
        // item too, so "x" becomes the pair x>x.
        const qsizetype at = item.indexOf(u'>');
        pairs.append({item.left(at), item.mid(at + 1)});
    }
    return pairs;
}

} // namespace

// Rows are built from literal lines and names; the random test uses a fixed seed, so a failing
// round comes back on every run.
class NameReplacerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replaces_data();
    void replaces();
    void wholeNames_data();
    void wholeNames();
    void matchesRowByRowReading_data();
    void matchesRowByRowReading();
    void pagesMatchThePlainReading_data();
    void pagesMatchThePlainReading();
};

// Columns: the line as given to apply, the pairs in pairsOf form, the line expected back, and the
// number of pairs that matched.
void NameReplacerTest::replaces_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("hits");

    QTest::newRow("in a path") << u"<img src=\"img/a.jpg\">"_s << u"a.jpg>b.jpg"_s
                               << u"<img src=\"img/b.jpg\">"_s << 1;
    QTest::newRow("quoted, bare, visible")
        << u"<a href='a.jpg'>x</a> <a href=a.jpg>a.jpg </a>"_s << u"a.jpg>b.jpg"_s
        << u"<a href='b.jpg'>x</a> <a href=b.jpg>b.jpg </a>"_s << 1;
    QTest::newRow("end of a longer name")
        << u"href=\"data.jpg\""_s << u"a.jpg>b.jpg"_s << u"href=\"data.jpg\""_s << 0;
    QTest::newRow("start of a longer name")
        << u"href=\"a.jpg.bak\" a.jpg~ a.jpg_1 a.jpg-2"_s << u"a.jpg>b.jpg"_s
        << u"href=\"a.jpg.bak\" a.jpg~ a.jpg_1 a.jpg-2"_s << 0;
    QTest::newRow("query and fragment")
        << u"href=\"a.jpg?v=1\" href=\"a.jpg#top\" url(a.jpg)"_s << u"a.jpg>b.jpg"_s
        << u"href=\"b.jpg?v=1\" href=\"b.jpg#top\" url(b.jpg)"_s << 1;
    QTest::newRow("after kanji") << u"写真a.jpg 「a.jpg」 \"a.jpg\""_s << u"a.jpg>b.jpg"_s
                                 << u"写真a.jpg 「a.jpg」 \"b.jpg\""_s << 1;
    QTest::newRow("after full-width digit")
        << u"１a.jpg"_s << u"a.jpg>b.jpg"_s << u"１a.jpg"_s << 0;
    QTest::newRow("after a character outside the BMP")
        << u"\U00020BB7a.jpg \U0001F600a.jpg /a.jpg"_s << u"a.jpg>b.jpg"_s
        << u"\U00020BB7a.jpg \U0001F600a.jpg /b.jpg"_s << 1;
    // The former name starts with a lone low surrogate, the second unit of the emoji's UTF-16
    // pair, so a plain text search would find it; no match may start inside a pair.
    QTest::newRow("never half of a surrogate pair")
        << u"\U0001F600.jpg"_s << QString(QChar(0xDE00)) + u".jpg>b.jpg"_s << u"\U0001F600.jpg"_s
        << 0;
    QTest::newRow("three times count once")
        << u"\"a.jpg\" \"a.jpg\" \"a.jpg\""_s << u"a.jpg>b.jpg"_s
        << u"\"b.jpg\" \"b.jpg\" \"b.jpg\""_s << 1;
    QTest::newRow("two names count twice")
        << u"\"a.jpg\" \"c.gif\""_s << u"a.jpg>b.jpg|c.gif>d.gif"_s << u"\"b.jpg\" \"d.gif\""_s
        << 2;
    QTest::newRow("any letter case")
        << u"\"A.JPG\" \"a.Jpg\""_s << u"a.jpg>b.jpg"_s << u"\"b.jpg\" \"b.jpg\""_s << 1;
    QTest::newRow("non-ASCII letter case")
        << u"ÄBC.JPG"_s << u"äbc.jpg>写真.jpg"_s << u"写真.jpg"_s << 1;
    QTest::newRow("case only") << u"\"img.jpg\" \"IMG.JPG\""_s << u"IMG.JPG>IMG.jpg"_s
                               << u"\"IMG.jpg\" \"IMG.jpg\""_s << 1;
    // IMG.jpg matches IMG.JPG in any case and is written back unchanged: it still counts one hit,
    // while changed stays false because expected equals the line.
    QTest::newRow("case only, already current")
        << u"IMG.jpg"_s << u"IMG.JPG>IMG.jpg"_s << u"IMG.jpg"_s << 1;
    // Pairs of one run: each link goes to its own file's new name, in any row order.
    QTest::newRow("chain") << u"\"x.gif\" \"y.gif\""_s << u"x.gif>y.gif|y.gif>z.gif"_s
                           << u"\"y.gif\" \"z.gif\""_s << 2;
    QTest::newRow("chain against row order")
        << u"x.gif"_s << u"y.gif>z.gif|x.gif>y.gif"_s << u"y.gif"_s << 1;
    QTest::newRow("swap") << u"\"a.jpg\" \"b.jpg\""_s << u"a.jpg>b.jpg|b.jpg>a.jpg"_s
                          << u"\"b.jpg\" \"a.jpg\""_s << 2;
    QTest::newRow("three-way cycle")
        << u"src=1.jpg src=2.jpg src=3.jpg"_s << u"3.jpg>1.jpg|1.jpg>2.jpg|2.jpg>3.jpg"_s
        << u"src=2.jpg src=3.jpg src=1.jpg"_s << 3;
    // The current name "a a" holds the former name "a"; two occurrences are replaced, but the
    // result is not searched again, and one pair gives one hit.
    QTest::newRow("inserted text not scanned again")
        << u"\"a\" \"a\""_s << u"a>a a"_s << u"\"a a\" \"a a\""_s << 1;
    QTest::newRow("same former name twice")
        << u"a.jpg"_s << u"a.jpg>b.jpg|a.jpg>c.jpg"_s << u"b.jpg"_s << 1;
    // Inside quotes, "b.gif" after a blank is part of the longer name "a b.gif", so only the
    // longer pair can match, in either row order, as the next row checks.
    QTest::newRow("longer name first")
        << u"\"a b.gif\""_s << u"a b.gif>X|b.gif>Y"_s << u"\"X\""_s << 1;
    QTest::newRow("shorter name first")
        << u"\"a b.gif\""_s << u"b.gif>Y|a b.gif>X"_s << u"\"X\""_s << 1;
    QTest::newRow("names are plain text") << u"\"a+(b).jpg\" \"[x].png\" axjpg \"a.jpg\""_s
                                          << u"a+(b).jpg>1.jpg|[x].png>2.png|a.jpg>3.jpg"_s
                                          << u"\"1.jpg\" \"2.png\" axjpg \"3.jpg\""_s << 3;
    // pairsOf gives ">b.jpg" an empty former name and "c.jpg>" an empty current name; both pairs
    // are dropped, so nothing changes and hits is 0.
    QTest::newRow("empty names left out")
        << u"\"a.jpg\" \"c.jpg\""_s << u">b.jpg|c.jpg>"_s << u"\"a.jpg\" \"c.jpg\""_s << 0;
    // Names are found in the line as read: what a replacement puts in or beside a name neither
    // makes a name nor takes one away.
    QTest::newRow("name a replacement would bring about")
        << u"=x w\" .... =x w\""_s << u"x>q/z|z w>OK"_s << u"=q/z w\" .... =q/z w\""_s << 1;
    // After both replacements 'b' would sit between two quotes as a whole name, but in the line as
    // read it lies between xx and yy, so Q is never put in.
    QTest::newRow("name between two replacements")
        << u"xx'b'yy"_s << u"yy>\"|xx>\"|'b'>Q"_s << u"\"'b'\""_s << 2;
    QTest::newRow("name beside a replacement that would make it whole")
        << u"=x  a.jpg\""_s << u"x>y>|a.jpg>b.jpg"_s << u"=y>  a.jpg\""_s << 1;
    QTest::newRow("name beside a replacement that would make it part of another")
        << u"=q, a.jpg 2x\""_s << u"q,>r|a.jpg>b.jpg"_s << u"=r b.jpg 2x\""_s << 2;
    QTest::newRow("name and descriptor")
        << u"\"a, 1x 2x\""_s << u"1x>Zx|a,>b"_s << u"\"b Zx 2x\""_s << 2;
    // Both names start at the same place and both are whole, since a query may follow a name; the
    // pair in the earlier row decides, so "?v=1" is kept here and replaced in the next row.
    QTest::newRow("overlapping names, the earlier row's wins")
        << u"\"x.jpg?v=1\""_s << u"x.jpg>A|x.jpg?v=1>B"_s << u"\"A?v=1\""_s << 1;
    QTest::newRow("overlapping names, the other row first")
        << u"\"x.jpg?v=1\""_s << u"x.jpg?v=1>B|x.jpg>A"_s << u"\"B\""_s << 1;
    QTest::newRow("names far apart")
        << u"\"a.jpg\""_s + QString(200, u' ') + u"\"c.gif\""_s << u"a.jpg>b.jpg|c.gif>d.gif"_s
        << u"\"b.jpg\""_s + QString(200, u' ') + u"\"d.gif\""_s << 2;
}

// Checks text, hit count and the changed flag of apply on one line.
void NameReplacerTest::replaces()
{
    QFETCH(QString, line);
    QFETCH(QString, pairs);
    QFETCH(QString, expected);
    QFETCH(int, hits);

    NameReplacer replacer(pairsOf(pairs));
    // A copy is kept so that changed is checked against the line as it was before apply.
    const QString before = line;
    const NameReplacer::LineResult result = replacer.apply(line);
    QCOMPARE(result.text.toString(), expected);
    QCOMPARE(result.hits, hits);
    QCOMPARE(result.changed, expected != before);
}

// Rows are grouped by what stands beside a name: blanks, parentheses, url(), plus signs, commas,
// srcset descriptors, line ends, slashes, unquoted values and quotes.
void NameReplacerTest::wholeNames_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("hits");

    QTest::newRow("blank: inside a longer name")
        << u"<a href=\"my photo 1.jpg\">"_s << u"photo 1.jpg>P1.jpg"_s
        << u"<a href=\"my photo 1.jpg\">"_s << 0;
    QTest::newRow("blank: the name alone in quotes")
        << u"<a href=\"photo 1.jpg\">"_s << u"photo 1.jpg>P1.jpg"_s << u"<a href=\"P1.jpg\">"_s
        << 1;
    QTest::newRow("blank: a longer name goes on after it")
        << u"<a href=\"photo 1.jpg\">"_s << u"photo>X"_s << u"<a href=\"photo 1.jpg\">"_s << 0;
    QTest::newRow("blank: after a folder")
        << u"<img src=\"img/photo 1.jpg\">"_s << u"photo 1.jpg>P1.jpg"_s
        << u"<img src=\"img/P1.jpg\">"_s << 1;
    QTest::newRow("blank: visible text")
        << u"<a href=\"x\">photo 1.jpg</a><td>\t photo 1.jpg </td>"_s << u"photo 1.jpg>P1.jpg"_s
        << u"<a href=\"x\">P1.jpg</a><td>\t P1.jpg </td>"_s << 1;
    QTest::newRow("blank: visible text with more words")
        << u"<a href=\"x\">my photo 1.jpg</a><p>a.jpg is new</p>"_s
        << u"photo 1.jpg>P1.jpg|a.jpg>b.jpg"_s
        << u"<a href=\"x\">my photo 1.jpg</a><p>a.jpg is new</p>"_s << 0;
    QTest::newRow("paren: before and around a name")
        << u"<a href=\"(draft)a.jpg\"><a href=\"notes (a.jpg)\"><p>(a.jpg)</p>"_s
        << u"a.jpg>b.jpg"_s
        << u"<a href=\"(draft)a.jpg\"><a href=\"notes (a.jpg)\"><p>(a.jpg)</p>"_s << 0;
    QTest::newRow("paren: a longer name goes on after it")
        << u"<a href=\"a (1).jpg\">"_s << u"a (1>X"_s << u"<a href=\"a (1).jpg\">"_s << 0;
    QTest::newRow("paren: inside the name")
        << u"<a href=\"photo (1).jpg\">"_s << u"photo (1).jpg>P1.jpg"_s << u"<a href=\"P1.jpg\">"_s
        << 1;
    QTest::newRow("url(): bare, quoted, after a folder, any case")
        << u"style=\"background:url(a.jpg),URL('a.jpg'),url(img/a.jpg)\""_s << u"a.jpg>b.jpg"_s
        << u"style=\"background:url(b.jpg),URL('b.jpg'),url(img/b.jpg)\""_s << 1;
    QTest::newRow("url(): end of a longer word")
        << u"<a href=\"myurl(a.jpg)\">"_s << u"a.jpg>b.jpg"_s << u"<a href=\"myurl(a.jpg)\">"_s
        << 0;
    QTest::newRow("plus: before, after")
        << u"<a href=\"x+a.jpg\"><a href=\"a.jpg+1.jpg\">"_s << u"a.jpg>b.jpg"_s
        << u"<a href=\"x+a.jpg\"><a href=\"a.jpg+1.jpg\">"_s << 0;
    QTest::newRow("plus: inside the name")
        << u"<a href=\"a+b.jpg\">"_s << u"a+b.jpg>c.jpg"_s << u"<a href=\"c.jpg\">"_s << 1;
    QTest::newRow("comma: before, after, with a blank")
        << u"<a href=\"x,a.jpg\"><a href=\"x, a.jpg\"><a href=\"a.jpg, x.jpg\">"_s
        << u"a.jpg>b.jpg"_s
        << u"<a href=\"x,a.jpg\"><a href=\"x, a.jpg\"><a href=\"a.jpg, x.jpg\">"_s << 0;
    QTest::newRow("srcset: density descriptors")
        << u"<img srcset=\"a.jpg 1x, c.jpg 2x\">"_s << u"a.jpg>b.jpg|c.jpg>d.jpg"_s
        << u"<img srcset=\"b.jpg 1x, d.jpg 2x\">"_s << 2;
    QTest::newRow("srcset: width descriptors, blanks, folders")
        << u"<img srcset='img/a.jpg  480w,  c.jpg 1.5x'>"_s << u"a.jpg>b.jpg|c.jpg>d.jpg"_s
        << u"<img srcset='img/b.jpg  480w,  d.jpg 1.5x'>"_s << 2;
    // A candidate ending in a comma with no descriptor is left alone, so only c.jpg changes; it
    // matches twice in two tags and still counts one hit.
    QTest::newRow("srcset: candidates without descriptor")
        << u"<img srcset=\"a.jpg, c.jpg 2x\"><img srcset=\"c.jpg 1x, a.jpg\">"_s
        << u"a.jpg>b.jpg|c.jpg>d.jpg"_s
        << u"<img srcset=\"a.jpg, d.jpg 2x\"><img srcset=\"d.jpg 1x, a.jpg\">"_s << 1;
    QTest::newRow("srcset: comma inside a URL")
        << u"<img srcset=\"x,a.jpg 2x\">"_s << u"a.jpg>b.jpg"_s << u"<img srcset=\"x,a.jpg 2x\">"_s
        << 0;
    QTest::newRow("srcset: a number after a blank is no descriptor")
        << u"<a href=\"photo 2.jpg\"><a href=\"photo 2x.jpg\"><a href=\"photo 1234567x\">"_s
        << u"photo>X"_s
        << u"<a href=\"photo 2.jpg\"><a href=\"photo 2x.jpg\"><a href=\"photo 1234567x\">"_s << 0;
    QTest::newRow("line: start and end") << u"a.jpg\"><img src=\"img/a.jpg"_s << u"a.jpg>b.jpg"_s
                                         << u"b.jpg\"><img src=\"img/b.jpg"_s << 1;
    QTest::newRow("line: line feeds inside") << u"<a href=\"x\">\na.jpg\n</a>"_s << u"a.jpg>b.jpg"_s
                                             << u"<a href=\"x\">\nb.jpg\n</a>"_s << 1;
    QTest::newRow("line: a longer name at the start")
        << u"a.jpg.bak\">"_s << u"a.jpg>b.jpg"_s << u"a.jpg.bak\">"_s << 0;
    QTest::newRow("slash: after slash and backslash")
        << u"<a href=\"../img/a.jpg\"><a href=\"img\\a.jpg\">"_s << u"a.jpg>b.jpg"_s
        << u"<a href=\"../img/b.jpg\"><a href=\"img\\b.jpg\">"_s << 1;
    QTest::newRow("slash: a folder of that name")
        << u"<a href=\"a.jpg/x.html\">"_s << u"a.jpg>b.jpg"_s << u"<a href=\"a.jpg/x.html\">"_s
        << 0;
    QTest::newRow("unquoted: ends at a blank or >")
        << u"<img src=a.jpg alt=x><img src=a.jpg>"_s << u"a.jpg>b.jpg"_s
        << u"<img src=b.jpg alt=x><img src=b.jpg>"_s << 1;
    // Without quotes, a path before the name cannot be told from part of the name, so nothing is
    // replaced.
    QTest::newRow("unquoted: after a folder, cannot be told")
        << u"<img src=img/a.jpg alt=x>"_s << u"a.jpg>b.jpg"_s << u"<img src=img/a.jpg alt=x>"_s
        << 0;
    QTest::newRow("query value and fragment")
        << u"<a href=\"show?img=a.jpg\"><a href='a.jpg#top'>"_s << u"a.jpg>b.jpg"_s
        << u"<a href=\"show?img=b.jpg\"><a href='b.jpg#top'>"_s << 1;
    // The apostrophe in "it's" starts no quoted value, so "s a.jpg" is not a whole name here.
    QTest::newRow("quote: an apostrophe inside a value")
        << u"<img alt=\"it's a.jpg\">"_s << u"s a.jpg>X"_s << u"<img alt=\"it's a.jpg\">"_s << 0;
}

// A name is replaced only where what stands before and after it cannot belong to the same file
// name in link text; the plain reading the fuzz target trusts must say the same.
void NameReplacerTest::wholeNames()
{
    QFETCH(QString, line);
    QFETCH(QString, pairs);
    QFETCH(QString, expected);
    QFETCH(int, hits);

    NameReplacer replacer(pairsOf(pairs));
    const NameReplacer::LineResult result = replacer.apply(line);
    QCOMPARE(result.text.toString(), expected);
    QCOMPARE(result.hits, hits);
    // referenceReplace rewrites its argument in place and returns the hit count, so the fixed rows
    // also pin down the plain reading that other checks trust.
    QString plain = line;
    QCOMPARE(referenceReplace(plain, pairsOf(pairs)), hits);
    QCOMPARE(plain, expected);
}

// Each row is an alphabet for the random lines and names, small enough that the same pieces meet
// often.
void NameReplacerTest::matchesRowByRowReading_data()
{
    QTest::addColumn<QStringList>("alphabet");

    // Splits text into single UTF-16 units, one alphabet entry each.
    const auto units = [](const QString &text) {
        QStringList list;
        for (const QChar c : text)
            list.append(QString(c));
        return list;
    };
    QTest::newRow("letters, blank, slash") << units(u"ab.A B/é"_s);
    QTest::newRow("what ends a name") << units(u"ab. /\\=<>\"'?#()+,\t\né"_s);
    // Longer entries such as "url(", "1x" and ".5w" let random text form url() values and srcset
    // descriptors, which single characters would rarely put together.
    QTest::newRow("url(), srcset, blanks") << QStringList{
        u"a"_s, u"b"_s,   u" "_s,  u"  "_s, u","_s, u"url("_s, u"uRl("_s, u")"_s, u"1x"_s, u"2"_s,
        u"x"_s, u".5w"_s, u"\""_s, u"/"_s,  u">"_s, u"<"_s,    u"="_s,    u"l"_s, u"é"_s};
}

// Random lines and pairs over a small alphabet, so that names overlap, touch, chain and meet
// across replacements; the result must be that of the plain row-by-row reading.
void NameReplacerTest::matchesRowByRowReading()
{
    QFETCH(QStringList, alphabet);
    // A fixed seed makes every run draw the same lines and pairs, so a failure reported by
    // qWarning can be replayed.
    QRandomGenerator random(20240611);
    const auto randomText = [&](int minLength, int maxLength) {
        QString text;
        // bounded's upper end is exclusive, hence the +1: randomText(1, 4) gives 1 to 4 alphabet
        // entries, which can be more characters when entries are longer.
        const int length = random.bounded(minLength, maxLength + 1);
        for (int i = 0; i < length; ++i)
            text += alphabet[random.bounded(int(alphabet.size()))];
        return text;
    };
    // Each of the 40000 rounds uses 1 to 6 pairs, since bounded(1, 7) stops below 7.
    for (int round = 0; round < 40000; ++round) {
        QList<NamePair> pairs;
        const int count = random.bounded(1, 7);
        for (int i = 0; i < count; ++i) {
            // Half the current names start with a letter no former name holds.
            QString current = randomText(1, 5);
            // current has at least one character, since every entry is non-empty, so current[0]
            // can be set; Z or 写 then begins a name that never matches any former name.
            if (random.bounded(2))
                current[0] = u"Z写"_s[random.bounded(2)];
            pairs.append({randomText(1, 4), current});
        }
        NameReplacer replacer(pairs);
        for (int l = 0; l < 5; ++l) {
            // The first four lines have up to 30 entries and the fifth up to 300, so names also
            // lie far apart; length 0 tests the empty line.
            const QString line = randomText(0, l < 4 ? 30 : 300);
            QString expected = line;
            const int expectedHits = referenceReplace(expected, pairs);
            const NameReplacer::LineResult result = replacer.apply(line);
            const QString actual = result.text.toString();
            const int hits = result.hits;
            // The brackets show leading and trailing blanks in names and line, which QCOMPARE's
            // message alone would hide.
            if (actual != expected || hits != expectedHits) {
                QString description;
                for (const NamePair &p : pairs)
                    description += u'[' + p.former + u"]>[" + p.current + u"] ";
                qWarning().noquote() << "pairs" << description << u"line ["_s + line + u']';
            }
            QCOMPARE(actual, expected);
            QCOMPARE(hits, expectedHits);
        }
    }
}

// Pages are raw bytes, so line ends, encodings and bytes that fail to decode are part of what is
// checked.
void NameReplacerTest::pagesMatchThePlainReading_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("pairs");
    QTest::addColumn<QByteArray>("expected");

    // Encodes text in CP932, the Windows form of Shift_JIS, to build pages that declare that
    // charset.
    const auto sjis = [](const QString &text) {
        return *TextCodec::forName("CP932")->encode(text);
    };
    // CRLF, LF and a lone CR are mixed in one page; the expected bytes keep every line end as it
    // was.
    QTest::newRow("mixed line ends")
        << "<a href=\"a.jpg\">\r\n<p>a.jpg\n<img src=a.jpg>\r<b>x</b>"_ba << u"a.jpg>b.jpg"_s
        << "<a href=\"b.jpg\">\r\n<p>a.jpg\n<img src=b.jpg>\r<b>x</b>"_ba;
    QTest::newRow("Shift_JIS page")
        << sjis(u"<meta charset=Shift_JIS>\n<a href=\"写真.jpg\">写真.jpg</a>\n"_s)
        << u"写真.jpg>旅行.jpg"_s
        << sjis(u"<meta charset=Shift_JIS>\n<a href=\"旅行.jpg\">旅行.jpg</a>\n"_s);
    // A UTF-16LE page starting with a byte order mark; the name is found and written back in the
    // same encoding.
    QTest::newRow("UTF-16LE page")
        << "\xFF\xFE<\0a\0 \0h\0r\0e\0f\0=\0a\0.\0j\0p\0g\0\r\0\n\0"_ba << u"a.jpg>c.jpg"_s
        << "\xFF\xFE<\0a\0 \0h\0r\0e\0f\0=\0c\0.\0j\0p\0g\0\r\0\n\0"_ba;
    // The 0xFF byte is not valid UTF-8, so that line is written out as read while the next line is
    // still repaired.
    QTest::newRow("invalid line left, next repaired")
        << "<meta charset=utf-8>\n<a href=a.jpg>\xFF</a>\n<a href=a.jpg>\n"_ba << u"a.jpg>b.jpg"_s
        << "<meta charset=utf-8>\n<a href=a.jpg>\xFF</a>\n<a href=b.jpg>\n"_ba;
    // The emoji has no Shift_JIS form, so the link stays as it was rather than being written with
    // a character the page cannot hold.
    QTest::newRow("current name the page cannot hold")
        << sjis(u"<meta charset=Shift_JIS>\n<a href=a.jpg>\n"_s) << u"a.jpg>\U0001F600.jpg"_s
        << sjis(u"<meta charset=Shift_JIS>\n<a href=a.jpg>\n"_s);
}

// The fast rewriter gives the page the plain line-by-line reading gives: the reference the fuzz
// target holds it against, checked here on pages whose result is known.
void NameReplacerTest::pagesMatchThePlainReading()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, pairs);
    QFETCH(QByteArray, expected);
    // Both rewriters get the same UTF-8 codec, so any difference between them comes from the
    // reading alone.
    const TextCodec utf8 = *TextCodec::forName("UTF-8");
    QByteArray out;
    // The sink appends each chunk it is handed, so out ends up holding the whole rewritten page;
    // it returns true for every chunk.
    const LinkRepairResult result = rewritePage(page, pairsOf(pairs), utf8, [&](QByteArrayView b) {
        out += b;
        return true;
    });
    const ReferencePage plain = referenceRewrite(page, pairsOf(pairs), utf8);
    QCOMPARE(out, expected);
    QCOMPARE(plain.bytes, expected);
    // Hits are compared between the two readers rather than with a fixed number, since the rows
    // give only the expected bytes.
    QCOMPARE(plain.hits, result.hits);
}

QTEST_GUILESS_MAIN(NameReplacerTest)
#include "tst_namereplacer.moc"
