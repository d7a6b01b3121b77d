/*
 * Checks how the bytes of a list of new names become one optional name per current row, together
 * with the problems found in them, first through parseNameList on bytes and then through
 * readNameList on a file. Each parse_data row expects no problem. It gives the bytes, the current
 * names, the names expected ('' where a row gets none) and whether the list was taken as two
 * columns. Each problems_data row expects the problems rendered as "line kind: text" and a refused
 * list that names nothing. The last two tests cover a real file, a missing path and a folder.
 */
#include "platform/textcodec.h"
#include "support/testdir.h"
#include "workbench/namelist.h"

#include <QStringEncoder>
#include <QTest>

#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// The byte order mark is what lets the parser tell UTF-16 LE from BE: the "UTF-16 without a mark"
// row builds its bytes without this flag and expects them refused.
QByteArray utf16(QStringConverter::Encoding encoding, const QString &text)
{
    return QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(text);
}

// The names a read gives, "" for a row the list does not name.
QStringList namesOf(const NameListRead &read)
{
    QStringList names;
    // An unset optional becomes "", so a whole read compares as a plain QStringList against the
    // expected rows.
    for (const auto &name : read.names)
        names.append(name.value_or(QString()));
    return names;
}

// Gives each kind its enumerator's spelling, so a failed comparison prints readable text. The "?"
// covers a value outside the listed kinds.
QString kindName(NameListProblem::Kind kind)
{
    using Kind = NameListProblem::Kind;
    switch (kind) {
    case Kind::TooManyLines:
        return u"TooManyLines"_s;
    case Kind::UnknownName:
        return u"UnknownName"_s;
    case Kind::NamedTwice:
        return u"NamedTwice"_s;
    case Kind::EmptyName:
        return u"EmptyName"_s;
    case Kind::BadColumns:
        return u"BadColumns"_s;
    case Kind::Undecodable:
        return u"Undecodable"_s;
    }
    return u"?"_s;
}

// Each problem as "line kind: text".
QStringList problemsOf(const NameListRead &read)
{
    QStringList problems;
    for (const NameListProblem &problem : read.problems)
        problems.append(u"%1 %2: %3"_s.arg(problem.line).arg(kindName(problem.kind), problem.text));
    return problems;
}

// The current names used as rows by most data rows.
const QStringList abc{u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s};

} // namespace

class NameListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void problems_data();
    void problems();
    void readsAFile();
    void unreadableFile();
};

void NameListTest::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("expected");
    // Whether the list was taken as current-name/new-name pairs, instead of one new name per row
    // in order.
    QTest::addColumn<bool>("twoColumns");

    // In one column, line n names row n. Rows past the last line, here c.jpg, stay unnamed without
    // a problem.
    QTest::newRow("one column, fewer lines than rows")
        << "x.jpg\ny.jpg\n"_ba << abc << QStringList{u"x.jpg"_s, u"y.jpg"_s, u""_s} << false;
    // Names are kept exactly, ideographic space included. Blank lines after the last name are
    // dropped, whereas blanks before it are EmptyName problems (see problems_data).
    QTest::newRow("one column keeps blanks around and inside names, ignores blank last lines")
        << u" x  y.jpg \n　z.jpg\n\n  \n"_s.toUtf8() << abc
        << QStringList{u" x  y.jpg "_s, u"　z.jpg"_s, u""_s} << false;
    // CR LF, a lone CR and LF each end one line.
    QTest::newRow("CR LF, CR and LF")
        << "x\r\ny\rz\n"_ba << abc << QStringList{u"x"_s, u"y"_s, u"z"_s} << false;
    QTest::newRow("empty file") << QByteArray() << abc << QStringList{u""_s, u""_s, u""_s} << false;
    // Current names in one column are still new names taken in order, so row a.jpg gets b.jpg.
    QTest::newRow("a list of current names is one column")
        << "b.jpg\na.jpg\n"_ba << abc << QStringList{u"b.jpg"_s, u"a.jpg"_s, u""_s} << false;
    // No line starts with a current name followed by a comma, so commas and quotes stay part of
    // the names.
    QTest::newRow("names with commas stay one column")
        << "a, b.jpg\nc,d.jpg\n\"e\",f\n"_ba << abc
        << QStringList{u"a, b.jpg"_s, u"c,d.jpg"_s, u"\"e\",f"_s} << false;

    // The first column picks the row by current name and the second gives its new name. Row b.jpg
    // has no line and stays unnamed.
    QTest::newRow("tab columns, any order, blank lines skipped")
        << "c.jpg\tz.jpg\r\n\r\na.jpg\tx.jpg\r\n"_ba << abc
        << QStringList{u"x.jpg"_s, u""_s, u"z.jpg"_s} << true;
    // Tab columns do no quote handling: the second field is taken byte for byte.
    QTest::newRow("tab columns take commas and quotes as they are")
        << "a.jpg\t\"x, 1\".jpg\n"_ba << abc << QStringList{u"\"x, 1\".jpg"_s, u""_s, u""_s}
        << true;
    // Comma columns use quoting: a doubled quote inside a quoted field is one literal quote. The
    // quoted first field matches the current name "a, b.jpg", which contains a comma.
    QTest::newRow("comma columns with quotes")
        << "\"a, b.jpg\",\"say \"\"hi\"\".jpg\"\nc.jpg,\"\"\"z\"\"\"\n"_ba
        << QStringList{u"a, b.jpg"_s, u"b.jpg"_s, u"c.jpg"_s}
        << QStringList{u"say \"hi\".jpg"_s, u""_s, u"\"z\""_s} << true;
    // An unquoted field keeps its leading blank and any quotes inside it.
    QTest::newRow("comma columns keep the blank after the comma, quotes inside a field")
        << "a.jpg, x.jpg\nb.jpg,y\"1\".jpg\n"_ba << abc
        << QStringList{u" x.jpg"_s, u"y\"1\".jpg"_s, u""_s} << true;

    // The UTF-8 mark is dropped, and a last line without a line end is still read.
    QTest::newRow("UTF-8 mark") << "\xEF\xBB\xBFx.jpg\ny.jpg"_ba << abc
                                << QStringList{u"x.jpg"_s, u"y.jpg"_s, u""_s} << false;
    QTest::newRow("Japanese UTF-8")
        << u"夏祭り_01.jpg\n花火　大会.jpg\n"_s.toUtf8() << abc
        << QStringList{u"夏祭り_01.jpg"_s, u"花火　大会.jpg"_s, u""_s} << false;
    // Pairs are matched by current name, not by line, so the first line names the second row.
    QTest::newRow("Japanese UTF-16 LE, tab columns")
        << utf16(QStringConverter::Utf16LE, u"写真2.jpg\t旅行2.jpg\r\n写真1.jpg\t旅行1.jpg\r\n"_s)
        << QStringList{u"写真1.jpg"_s, u"写真2.jpg"_s}
        << QStringList{u"旅行1.jpg"_s, u"旅行2.jpg"_s} << true;
    // With a mark, big-endian UTF-16 is read too, here ended by a lone CR.
    QTest::newRow("UTF-16 BE") << utf16(QStringConverter::Utf16BE, u"新.jpg\r"_s) << abc
                               << QStringList{u"新.jpg"_s, u""_s, u""_s} << false;
}

void NameListTest::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, current);
    QFETCH(QStringList, expected);
    QFETCH(bool, twoColumns);

    const NameListRead read = parseNameList(bytes, current);
    // Comparing the rendered problems first makes a failing row print what went wrong.
    QCOMPARE(problemsOf(read), QStringList());
    QVERIFY(read.ok());
    QCOMPARE(namesOf(read), expected);
    QCOMPARE(read.twoColumns, twoColumns);
}

void NameListTest::problems_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("expected");

    // Every line past the row count is its own TooManyLines problem, numbered from 1.
    QTest::newRow("each line past the rows")
        << "x\ny\nz\nw\n"_ba << QStringList{u"a.jpg"_s, u"b.jpg"_s}
        << QStringList{u"3 TooManyLines: z"_s, u"4 TooManyLines: w"_s};
    QTest::newRow("blank lines among one-column names")
        << "\nx\n \ny\n"_ba << abc + QStringList{u"d.jpg"_s}
        << QStringList{u"1 EmptyName: "_s, u"3 EmptyName:  "_s};
    // In two columns, a new name of only blanks (space, ideographic space) or none at all is
    // EmptyName.
    QTest::newRow("blank new names")
        << "a.jpg\t\nb.jpg\t \u3000\nc.jpg\tz\n"_ba << abc
        << QStringList{u"1 EmptyName: a.jpg\t"_s, u"2 EmptyName: b.jpg\t \u3000"_s};
    // Current names match exactly: a different case or a leading blank makes the line UnknownName.
    QTest::newRow("current names compare exactly")
        << "a.jpg\tx\nA.jpg\ty\n b.jpg\tz\n"_ba << abc
        << QStringList{u"2 UnknownName: A.jpg\ty"_s, u"3 UnknownName:  b.jpg\tz"_s};
    // No header is skipped: "old" is just another unknown current name.
    QTest::newRow("a header line is a line like any other")
        << "old,new\na.jpg,x.jpg\n"_ba << abc << QStringList{u"1 UnknownName: old,new"_s};
    // Unquoting happens before matching, so "a.jpg" in quotes names row a.jpg again and the later
    // line is NamedTwice.
    QTest::newRow("named twice, quoted or not") << "a.jpg,x\nb.jpg,y\n\"a.jpg\",z\n"_ba << abc
                                                << QStringList{u"3 NamedTwice: \"a.jpg\",z"_s};
    QTest::newRow("a tab anywhere makes every line two tab columns")
        << "x.jpg\ny.jpg\nc.jpg\tz.jpg\na.jpg\tw\tv\n"_ba << abc
        << QStringList{u"1 BadColumns: x.jpg"_s, u"2 BadColumns: y.jpg"_s,
                       u"4 BadColumns: a.jpg\tw\tv"_s};
    QTest::newRow("one line of current name and comma makes every line two comma columns")
        << "x.jpg\na.jpg,y.jpg\nb.jpg,\"z.jpg\n\"c.jpg\" z.jpg\n"_ba << abc
        << QStringList{u"1 BadColumns: x.jpg"_s, u"3 BadColumns: b.jpg,\"z.jpg"_s,
                       u"4 BadColumns: \"c.jpg\" z.jpg"_s};
    // Comma columns need exactly two fields.
    QTest::newRow("three comma columns")
        << "a.jpg,x,y.jpg\n"_ba << abc << QStringList{u"1 BadColumns: a.jpg,x,y.jpg"_s};
    QTest::newRow("problems of every line, in line order")
        << "a.jpg\tx\nzz\ty\nb.jpg\n\na.jpg\tq\n"_ba << abc
        << QStringList{u"2 UnknownName: zz\ty"_s, u"3 BadColumns: b.jpg"_s,
                       u"5 NamedTwice: a.jpg\tq"_s};

    // The mark fixes UTF-8. The bad byte shows as U+FFFD in the reported line, and only that line
    // is a problem.
    QTest::newRow("UTF-8 mark and a byte that is not UTF-8")
        << "\xEF\xBB\xBF"
           "a\r\nb\xC3(\r\nc\n"_ba
        << abc << QStringList{u"2 Undecodable: b\uFFFD("_s};
    QByteArray loneSurrogate = utf16(QStringConverter::Utf16LE, u"a\nb"_s);
    // Appends a lone surrogate and a line end in little-endian byte order after the marked text.
    loneSurrogate.append("\x00\xD8\n\x00", 4);
    QTest::newRow("UTF-16 with a lone surrogate")
        << loneSurrogate << abc << QStringList{u"2 Undecodable: b\uFFFD"_s};
    // The odd trailing byte leaves half a UTF-16 unit at the end of the last line.
    QTest::newRow("UTF-16 cut in a character")
        << utf16(QStringConverter::Utf16LE, u"a\nb"_s).append('c') << abc
        << QStringList{u"2 Undecodable: b\uFFFD"_s};
    // Without a mark the bytes are not read as UTF-16: each zero byte shows as U+FFFD in the
    // reported line.
    QTest::newRow("UTF-16 without a mark")
        << QByteArray(QStringEncoder(QStringConverter::Utf16LE)(u"a.jpg\n"_s)) << abc
        << QStringList{u"1 Undecodable: a\uFFFD.\uFFFDj\uFFFDp\uFFFDg\uFFFD"_s};
    QTest::newRow("no mark, not UTF-8")
        << "a\nb\xFF\n"_ba << abc << QStringList{u"2 Undecodable: b\uFFFD"_s};
}

void NameListTest::problems()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, current);
    QFETCH(QStringList, expected);
    // Bytes that are neither marked nor UTF-8 may be read in the system's encoding. Where that
    // encoding decodes them, the expected problem cannot arise, so the row is skipped.
    if (QByteArrayView(QTest::currentDataTag()) == "no mark, not UTF-8" &&
        TextCodec::system().decode(bytes))
        QSKIP("the system's encoding reads these bytes");

    const NameListRead read = parseNameList(bytes, current);
    QCOMPARE(problemsOf(read), expected);
    QVERIFY(!read.ok());
    // The list is refused, yet result, which carries I/O errors, still reports success.
    QVERIFY(read.result.ok());
    // Nothing of a refused list is used, not even its good lines.
    QCOMPARE(namesOf(read), QStringList(current.size(), QString()));
}

void NameListTest::readsAFile()
{
    TestDir dir;
    QVERIFY(dir.isValid());
    // A UTF-8 file with a mark, CR LF line ends and comma columns, one field quoted around a
    // comma.
    dir.createFile(u"名前.txt"_s,
                   "\xEF\xBB\xBF"_ba + u"a.jpg,夏.jpg\r\nc.jpg,\"秋, 冬.jpg\"\r\n"_s.toUtf8());

    const NameListRead read = readNameList(dir.filePath(u"名前.txt"_s), abc);
    QCOMPARE(problemsOf(read), QStringList());
    QVERIFY(read.ok());
    QVERIFY(read.twoColumns);
    QCOMPARE(namesOf(read), (QStringList{u"夏.jpg"_s, u""_s, u"秋, 冬.jpg"_s}));
}

void NameListTest::unreadableFile()
{
    TestDir dir;
    QVERIFY(dir.isValid());
    dir.createFolder(u"folder.txt"_s);

    const NameListRead missing = readNameList(dir.filePath(u"missing.txt"_s), abc);
    QCOMPARE(missing.result.code, ENOENT);
    QVERIFY(!missing.ok());
    // A missing file reports ENOENT in result, and every row stays unnamed.
    QCOMPARE(namesOf(missing), QStringList(abc.size(), QString()));

    // A folder is refused at once, not read as an empty list.
    const NameListRead folder = readNameList(dir.filePath(u"folder.txt"_s), abc);
    QVERIFY(!folder.result.ok());
    QVERIFY(!folder.ok());
    // Even a refused read keeps one entry per current row.
    QCOMPARE(folder.names.size(), size_t(abc.size()));
}

QTEST_GUILESS_MAIN(NameListTest)
#include "tst_namelist.moc"
