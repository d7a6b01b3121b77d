/*
 * Checks the name rules through newName, capText, previewNames and runningNumber. newName_data
 * gives a file name, a NameRule and an ExtensionRule as integers, and one text that newName passes
 * as both rule texts. Its rows pin where a name splits (at its first dot), that whole characters
 * are kept whole, and that rule texts are used exactly as typed. The last test shows that numbers
 * follow the order of the given list and that equal new names are not told apart.
 */
#include "workbench/namerules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace torvane;

class NameRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newName_data();
    void newName();
    void capText_data();
    void capText();
    void previewNumbersInListingOrder();
};

void NameRulesTest::newName_data()
{
    QTest::addColumn<QString>("file");
    // Cast with NameRule(rule). The rows use 0 upper, 1 lower, 4 number, 5 new extension, 6
    // prefix, 7 drop first, 8 capital.
    QTest::addColumn<int>("rule");
    // Cast with ExtensionRule(extensionRule): 0 upper, 1 lower, 2 capital, as the "ext" rows show.
    QTest::addColumn<int>("extensionRule");
    QTest::addColumn<QString>("text"); // Text2 for rule 5, TopS for rule 6
    QTest::addColumn<QString>("expected");

    // Every rule on one name, extension rule 2.
    QTest::newRow("upper") << u"photo.JPG"_s << 0 << 2 << QString() << u"PHOTO.Jpg"_s;
    QTest::newRow("lower") << u"PHOTO.JPG"_s << 1 << 2 << QString() << u"photo.Jpg"_s;
    // newName is given index 0 and writes 00001: five digits, counted from one.
    QTest::newRow("number") << u"photo.JPG"_s << 4 << 2 << QString() << u"00001.Jpg"_s;
    QTest::newRow("new extension") << u"photo.JPG"_s << 5 << 2 << u"png"_s << u"photo.png"_s;
    QTest::newRow("prefix") << u"photo.JPG"_s << 6 << 2 << u"A"_s << u"Aphoto.Jpg"_s;
    QTest::newRow("drop first") << u"photo.JPG"_s << 7 << 2 << QString() << u"hoto.Jpg"_s;
    // Capital upper-cases the first letter and lowers the rest, so "mcDONALD" becomes "Mcdonald".
    QTest::newRow("capital") << u"mcDONALD.JPG"_s << 8 << 2 << QString() << u"Mcdonald.Jpg"_s;

    // Extension rules under rule 8.
    QTest::newRow("ext upper") << u"photo.jpg"_s << 8 << 0 << QString() << u"Photo.JPG"_s;
    QTest::newRow("ext lower") << u"photo.JPG"_s << 8 << 1 << QString() << u"Photo.jpg"_s;
    QTest::newRow("ext capital") << u"photo.jpg"_s << 8 << 2 << QString() << u"Photo.Jpg"_s;

    // The rule texts are used exactly as typed.
    QTest::newRow("empty new extension") << u"photo.jpg"_s << 5 << 2 << QString() << u"photo."_s;
    // The typed dot is not stripped, so the name gets two dots.
    QTest::newRow("new extension with dot")
        << u"photo.jpg"_s << 5 << 2 << u".png"_s << u"photo..png"_s;
    QTest::newRow("empty prefix") << u"photo.JPG"_s << 6 << 2 << QString() << u"photo.Jpg"_s;
    // The new extension's text keeps its case whatever the extension rule says.
    QTest::newRow("new extension ignores ext rule")
        << u"a.JPG"_s << 5 << 0 << u"Png"_s << u"a.Png"_s;

    // Whole characters.
    QTest::newRow("kanji has no case") << u"写真.jpg"_s << 0 << 2 << QString() << u"写真.Jpg"_s;
    QTest::newRow("drop one kanji") << u"写真.jpg"_s << 7 << 2 << QString() << u"真.Jpg"_s;
    // A surrogate pair is one character and is dropped whole.
    QTest::newRow("drop surrogate pair") << u"𠮷野家.txt"_s << 7 << 1 << QString() << u"野家.txt"_s;
    // か + combining sound mark (names from some systems are decomposed) is one character.
    QTest::newRow("drop decomposed ga")
        << u"か\u3099き.txt"_s << 7 << 1 << QString() << u"き.txt"_s;
    // Dropping the only base character leaves the dot and the extension.
    QTest::newRow("drop into dot-name") << u"a.txt"_s << 7 << 2 << QString() << u".Txt"_s;
    // Bytes of a name that is not UTF-8 (here E9), kept as lone surrogates, stay as they are.
    const QString e9(QChar(char16_t(0xDCE9)));
    // The lone surrogates pass through case mapping unchanged while the letters around them
    // change.
    QTest::newRow("kept byte upper")
        << u"caf"_s + e9 + u"s.t"_s + e9 << 0 << 0 << QString() << u"CAF"_s + e9 + u"S.T"_s + e9;

    // Names outside name.ext: nothing of the name is lost.
    QTest::newRow("no dot") << u"README"_s << 8 << 2 << QString() << u"Readme"_s;
    QTest::newRow("no dot number") << u"README"_s << 4 << 2 << QString() << u"00001"_s;
    // A new extension on a name without a dot adds one.
    QTest::newRow("no dot new extension") << u"README"_s << 5 << 2 << u"md"_s << u"README.md"_s;
    // The extension is all that follows the first dot.
    QTest::newRow("two dots upper")
        << u"archive.tar.gz"_s << 0 << 0 << QString() << u"ARCHIVE.TAR.GZ"_s;
    QTest::newRow("two dots lower")
        << u"Archive.TAR.GZ"_s << 1 << 1 << QString() << u"archive.tar.gz"_s;
    // The extension "TAR.GZ" is one text under capital: only its first letter stays upper.
    QTest::newRow("two dots capital")
        << u"archive.TAR.GZ"_s << 8 << 2 << QString() << u"Archive.Tar.gz"_s;
    QTest::newRow("two dots new extension")
        << u"archive.tar.gz"_s << 5 << 2 << u"zip"_s << u"archive.zip"_s;
    // The prefix goes before the base, and the extension rule upper-cases "b.c".
    QTest::newRow("two dots prefix") << u"a.b.c"_s << 6 << 0 << u"x"_s << u"xa.B.C"_s;
    // A leading dot makes the base empty, so "profile" is the extension and gets capitalised.
    QTest::newRow("dot-name") << u".profile"_s << 8 << 2 << QString() << u".Profile"_s;
    // Base "a", extension ".b": capital on ".b" finds no letter to raise first and leaves it.
    QTest::newRow("empty extension part") << u"a..b"_s << 8 << 2 << QString() << u"A..b"_s;
    QTest::newRow("ends in dot") << u"foo."_s << 8 << 2 << QString() << u"Foo."_s;
    // Empty base and extension "..": nothing has case, so the name is unchanged.
    QTest::newRow("only dots") << u"..."_s << 8 << 2 << QString() << u"..."_s;
}

void NameRulesTest::newName()
{
    QFETCH(QString, file);
    QFETCH(int, rule);
    QFETCH(int, extensionRule);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Each rule reads only the text it needs, so giving the same value twice is harmless.
    const RuleTexts texts{text, text};
    QCOMPARE(torvane::newName(file, 0, NameRule(rule), ExtensionRule(extensionRule), texts),
             expected);
}

void NameRulesTest::capText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one letter") << u"a"_s << u"A"_s;
    QTest::newRow("empty") << QString() << QString();
    // Only the first character is raised, and a digit has no case. The rest is lowered all the
    // same.
    QTest::newRow("leading digit") << u"1ABC"_s << u"1abc"_s;
    QTest::newRow("full-width") << u"ａＢＣ"_s << u"Ａｂｃ"_s;
    // Greek lowers letter by letter: the final Α becomes α.
    QTest::newRow("greek") << u"σΟΦΙΑ"_s << u"Σοφια"_s;
}

void NameRulesTest::capText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(torvane::capText(text), expected);
}

void NameRulesTest::previewNumbersInListingOrder()
{
    const QStringList files{u"b.JPG"_s, u"c.txt"_s, u"a.png"_s, u"x.jpg"_s, u"x.png"_s};
    // Numbers follow the list as given, not sorted by name or extension, and each extension is
    // capitalised.
    QCOMPARE(previewNames(files, NameRule::Number, ExtensionRule::Capital, {}),
             (QStringList{u"00001.Jpg"_s, u"00002.Txt"_s, u"00003.Png"_s, u"00004.Jpg"_s,
                          u"00005.Png"_s}));
    // New names are not compared with each other: the same name twice is shown twice.
    QCOMPARE(
        previewNames(files.mid(3), NameRule::NewExtension, ExtensionRule::Capital, {u"gif"_s, {}}),
        (QStringList{u"x.gif"_s, u"x.gif"_s}));
    QCOMPARE(runningNumber(99'998), u"99999"_s);
    // Past five digits the number grows longer instead of wrapping.
    QCOMPARE(runningNumber(99'999), u"100000"_s);
}

QTEST_GUILESS_MAIN(NameRulesTest)
#include "tst_namerules.moc"
