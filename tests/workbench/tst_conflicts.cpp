#include "renamelog/renamelog.h"
#include "support/testdir.h"
#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"
#include "workbench/renamerows.h"
#include "workbench/runplan.h"
#include "workbench/undo.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// Windows refuses more names than Linux, hides no name for its dot, folds case in its folders,
// and counts a name's length in UTF-16 units.
#ifdef Q_OS_WIN
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

QList<PreviewRow> rowsOf(const QStringList &newNames, const std::vector<bool> &ticked)
{
    QList<PreviewRow> rows;
    for (qsizetype i = 0; i < newNames.size(); ++i)
        rows.append({newNames[i], ticked[size_t(i)]});
    return rows;
}

QString reasonWord(Conflict reason)
{
    switch (reason) {
    case Conflict::None:
        return u"none"_s;
    case Conflict::SameName:
        return u"same"_s;
    case Conflict::NameTaken:
        return u"taken"_s;
    case Conflict::BadName:
        return u"bad"_s;
    case Conflict::TooLong:
        return u"long"_s;
    case Conflict::LogName:
        return u"logname"_s;
    case Conflict::NotLoggable:
        return u"unloggable"_s;
    case Conflict::KeptAsLog:
        return u"keptlog"_s;
    case Conflict::Hidden:
        return u"hidden"_s;
    case Conflict::Awkward:
        return u"awkward"_s;
    case Conflict::Missing:
        return u"missing"_s;
    case Conflict::Unread:
        return u"unread"_s;
    case Conflict::NoValue:
        return u"novalue"_s;
    }
    return {};
}

// The marks as "row reason" or, where another row is concerned, "row reason by".
QStringList described(const ConflictMarks &marks)
{
    QStringList out;
    for (const MarkedRow &m : marks.marked) {
        QString line = QString::number(m.row) + u' ' + reasonWord(m.conflict.reason);
        if (m.conflict.reason == Conflict::SameName || m.conflict.reason == Conflict::NameTaken)
            line += u' ' + QString::number(m.conflict.by);
        out.append(line);
    }
    return out;
}

// Rows written "former>new", unticked with a leading "-".
struct Rows
{
    QStringList listing;
    QStringList newNames;
    std::vector<bool> ticked;
};

Rows parse(const QStringList &rows)
{
    Rows out;
    for (QString row : rows) {
        const bool ticked = !row.startsWith(u'-');
        if (!ticked)
            row.remove(0, 1);
        const qsizetype arrow = row.indexOf(u'>');
        out.listing.append(row.left(arrow));
        out.newNames.append(row.mid(arrow + 1));
        out.ticked.push_back(ticked);
    }
    return out;
}

// Checks with the listing sharing the folder's names, as a listing does, or made apart from
// them, so that its rows are looked up.
ConflictMarks check(const QStringList &rows, const QStringList &others, bool folds, LogMode log,
                    bool shared = true)
{
    const Rows parsed = parse(rows);
    FolderNaming naming;
    naming.foldsCase = folds;
    QStringList files;
    for (const QString &name : parsed.listing)
        files.append(shared ? name : QString(name.constData(), name.size()));
    NameConflicts conflicts(u"/folder"_s, files, others, parsed.listing, naming);
    return conflicts.check(rowsOf(parsed.newNames, parsed.ticked), log);
}

} // namespace

class ConflictsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marks_data();
    void marks();
    void nameLength_data();
    void nameLength();
    void checkedAgainAfterChanges();
    void cyclesWhereKeysHoldEquals();
    void plainNamesPassTheRunsTests();
    void folderNamingFromTheDisk();
    void planCarriesOutExactlyTheUnmarkedRows_data();
    void planCarriesOutExactlyTheUnmarkedRows();
    void runRefusesExactlyTheMarkedRows_data();
    void runRefusesExactlyTheMarkedRows();
};

void ConflictsTest::marks_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("others"); // entries of the folder that are not listed
    QTest::addColumn<bool>("folds");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    const auto row = [](const char *tag, QStringList rows, QStringList others, bool folds,
                        bool logged, QStringList expected) {
        QTest::newRow(tag) << rows << others << folds << logged << expected;
    };
    row("distinct names", {u"a.txt>A.Txt"_s, u"b.txt>B.Txt"_s}, none, false, true, none);
    row("a new extension onto a name that stays",
        {u"x.jpg>x.png"_s, u"x.png>x.png"_s, u"y.gif>x.png"_s}, none, false, true,
        {u"0 taken 1"_s, u"2 taken 1"_s});
    row("three share one name", {u"a>n"_s, u"b>n"_s, u"c>n"_s}, none, false, true,
        {u"1 same 0"_s, u"2 same 0"_s});
    row("unticked rows are never marked", {u"-a>n"_s, u"-b>n"_s}, none, false, true, none);
    row("an unticked row keeps its name", {u"a>b"_s, u"-b>c"_s}, none, false, true,
        {u"0 taken 1"_s});
    row("a row whose name stays keeps it", {u"a>b"_s, u"b>b"_s}, none, false, true,
        {u"0 taken 1"_s});
    row("an entry not listed keeps its name", {u"a>b"_s}, {u"b"_s}, false, true, {u"0 taken -1"_s});
    row("chain", {u"a>b"_s, u"b>c"_s}, none, false, true, none);
    row("chain written backwards", {u"b>c"_s, u"a>b"_s}, none, false, true, none);
    row("swap", {u"a>b"_s, u"b>a"_s}, none, false, true, none);
    row("three in a cycle",
        {u"00001.Jpg>00003.Jpg"_s, u"00002.Jpg>00002.Jpg"_s, u"00003.Jpg>00001.Jpg"_s}, none, false,
        true, none);
    row("a chain ending at a kept name fails all along", {u"a>b"_s, u"b>c"_s, u"c>d"_s}, {u"d"_s},
        false, true, {u"0 taken 1"_s, u"1 taken 2"_s, u"2 taken -1"_s});
    row("a row that loses its name keeps the one it has", {u"a>x"_s, u"b>x"_s, u"c>b"_s}, none,
        false, true, {u"1 same 0"_s, u"2 taken 1"_s});
    row("every claimant of a kept name is told so", {u"a>x"_s, u"b>x"_s}, {u"x"_s}, false, true,
        {u"0 taken -1"_s, u"1 taken -1"_s});
    row("a row refused for its name keeps its own", {u"a>b/c"_s, u"d>a"_s}, none, false, true,
        {u"0 bad"_s, u"1 taken 0"_s});
    row("a refused row claims nothing", {u"p\nq>x"_s, u"r>x"_s}, none, false, true,
        {onWindows ? u"0 bad"_s : u"0 unloggable"_s});
    row("dot, dot-dot, empty and NUL",
        {u"a>."_s, u"b>.."_s, u"c>"_s, QString(u"d>x"_s + QChar(0) + u"y"_s)}, none, false, true,
        {u"0 bad"_s, u"1 bad"_s, u"2 bad"_s, u"3 bad"_s});
    // Windows names are UTF-16 units, unchecked.
    row("lone surrogate", {QString(u"a>x"_s + QChar(0xD800))}, none, false, false,
        onWindows ? none : QStringList{u"0 bad"_s});
    row("log form in any case", {u"a>Rename.log"_s, u"b>RENAME12.LOG"_s, u"c>Rename01.log"_s}, none,
        false, true, {u"0 logname"_s, u"1 logname"_s});
    row("a log is left as it is",
        {u"Rename.log>Rename.Log"_s, u"old_RENAME_list.LOG>x"_s, u"catalog>Catalog"_s,
         u"Rename.log>Rename.log"_s},
        none, false, true, {u"0 keptlog"_s, u"1 keptlog"_s});
    row("what the log cannot hold", {u"a>b=c"_s, u"d>e "_s, u"f>g\nh"_s, u"i>j k"_s}, none, false,
        true,
        {u"0 unloggable"_s, onWindows ? u"1 bad"_s : u"1 unloggable"_s,
         onWindows ? u"2 bad"_s : u"2 unloggable"_s});
    row("the same names without a log", {u"a>b=c"_s, u"d>e "_s, u"f>g\nh"_s}, none, false, false,
        onWindows ? QStringList{u"1 bad"_s, u"2 bad"_s}
                  : QStringList{u"1 awkward"_s, u"2 awkward"_s});
    // Elsewhere they warn: other systems refuse them.
    row("names Windows refuses",
        {u"a>b:c"_s, u"b>x."_s, u"c>con.txt"_s, u"d>a?b"_s, u"e>a|b"_s, u"f>a\\b"_s}, none, false,
        true,
        onWindows
            ? QStringList{u"0 bad"_s, u"1 bad"_s, u"2 bad"_s, u"3 bad"_s, u"4 bad"_s, u"5 bad"_s}
            : QStringList{u"0 awkward"_s, u"1 awkward"_s, u"3 awkward"_s, u"4 awkward"_s,
                          u"5 awkward"_s});
    row("case apart where case counts", {u"a>X"_s, u"b>x"_s}, {u"Y"_s, u"c"_s}, false, true, none);
    row("case folded", {u"a>X"_s, u"b>x"_s, u"c>y"_s}, {u"Y"_s}, true, true,
        {u"1 same 0"_s, u"2 taken -1"_s});
    row("a change of case alone where case is folded", {u"a.txt>A.TXT"_s, u"b.txt>B.txt"_s}, none,
        true, true, none);
    row("a change of case alone keeps the name from an earlier row",
        {u"a.txt>b.TXT"_s, u"B.txt>b.txt"_s}, none, true, true, {u"0 taken 1"_s});
    row("and from a later one", {u"B.txt>b.txt"_s, u"c.txt>b.TXT"_s}, none, true, true,
        {u"1 taken 0"_s});
    // The run follows chains and cycles as the folder compares names.
    row("swap through another case where case is folded", {u"a>B"_s, u"b>A"_s}, none, true, true,
        none);
    row("chain through another case where case is folded", {u"a>B"_s, u"b>c"_s}, none, true, true,
        none);
    row("the same chain where case counts", {u"a>B"_s, u"b>c"_s}, {u"B"_s}, false, true,
        {u"0 taken -1"_s});
    row("swap of exact names where case is folded", {u"a>b"_s, u"b>a"_s}, none, true, true, none);
    // A file renamed into a hidden one is renamed, with a warning; a refusal says more.
    row("a name made hidden is a warning",
        {u"a.txt>.txt"_s, u".b>.c"_s, u"-c>.d"_s, u"d>.txt"_s, u"e>.x y"_s}, none, false, true,
        onWindows ? QStringList{u"3 same 0"_s}
                  : QStringList{u"0 hidden"_s, u"3 same 0"_s, u"4 hidden"_s});
    row("a hidden name still frees its own", {u"a>.a"_s, u"b>a"_s}, none, false, true,
        onWindows ? none : QStringList{u"0 hidden"_s});
    // A name kept as it is is not looked at; a hidden one says so first.
    row("awkward names kept, or made hidden", {u"c>c\tx"_s, u"d:x>d:x"_s, u"e>.e:"_s}, none, false,
        false,
        onWindows ? QStringList{u"0 bad"_s, u"2 bad"_s}
                  : QStringList{u"0 awkward"_s, u"2 hidden"_s});
}

void ConflictsTest::marks()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, others);
    QFETCH(bool, folds);
    QFETCH(bool, logged);
    QFETCH(QStringList, expected);
    const LogMode log = logged ? LogMode::On : LogMode::Off;
    const ConflictMarks marks = check(rows, others, folds, log);
    QCOMPARE(described(marks), expected);
    QCOMPARE(marks.count(), expected.size());
    QCOMPARE(described(check(rows, others, folds, log, false)), expected);
}

void ConflictsTest::nameLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxUnits");
    QTest::addColumn<bool>("fits");
    QTest::newRow("255 bytes") << QString(255, u'a') << 0 << true;
    QTest::newRow("256 bytes") << QString(256, u'a') << 0 << false;
    // Names are bytes of UTF-8 only on Linux.
    if (!onWindows) {
        QTest::newRow("85 kanji, 255 bytes") << QString(85, u'写') << 0 << true;
        QTest::newRow("86 kanji, 258 bytes") << QString(86, u'写') << 0 << false;
    }
    QTest::newRow("86 kanji where units count") << QString(86, u'写') << 255 << true;
    QTest::newRow("256 units where units count") << QString(256, u'写') << 255 << false;
}

void ConflictsTest::nameLength()
{
    QFETCH(QString, name);
    QFETCH(int, maxUnits);
    QFETCH(bool, fits);
    FolderNaming naming;
    naming.maxNameUnits = maxUnits;
    if (maxUnits)
        naming.maxNameBytes = 255 * 6;
    NameConflicts conflicts(u"/folder"_s, {u"a"_s}, {}, {u"a"_s}, naming);
    const ConflictMarks marks = conflicts.check(rowsOf({name}, {true}), LogMode::On);
    QCOMPARE(marks.at(0).reason, fits ? Conflict::None : Conflict::TooLong);
}

void ConflictsTest::checkedAgainAfterChanges()
{
    // One object answers for every preview of its listing: new names, ticks, the log box.
    FolderNaming naming;
    NameConflicts conflicts(u"/folder"_s, {u"a"_s, u"b"_s, u"c"_s}, {}, {u"a"_s, u"b"_s, u"c"_s},
                            naming);
    QCOMPARE(described(conflicts.check(rowsOf({u"x"_s, u"x"_s, u"c"_s}, {true, true, true}),
                                       LogMode::On)),
             QStringList{u"1 same 0"_s});
    QCOMPARE(described(conflicts.check(rowsOf({u"x"_s, u"x"_s, u"c"_s}, {false, true, true}),
                                       LogMode::On)),
             QStringList());
    QCOMPARE(described(conflicts.check(rowsOf({u"b"_s, u"c"_s, u"c="_s}, {true, true, true}),
                                       LogMode::On)),
             (QStringList{u"0 taken 1"_s, u"1 taken 2"_s, u"2 unloggable"_s}));
    QCOMPARE(described(conflicts.check(rowsOf({u"b"_s, u"c"_s, u"c="_s}, {true, true, true}),
                                       LogMode::Off)),
             QStringList());
    QCOMPARE(described(conflicts.check(rowsOf({u"b"_s, u"x"_s, u"x"_s}, {true, true, true}),
                                       LogMode::On)),
             (QStringList{u"2 same 1"_s}));
}

void ConflictsTest::cyclesWhereKeysHoldEquals()
{
    // The log's keys are cut at a "=" of the folder's path: with the log on, the run there
    // carries out chains but no cycle, and a row waiting for a row of a cycle waits in vain.
    const QStringList listing{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    const QStringList newNames{u"b"_s, u"a"_s, u"d"_s, u"x"_s, u"b"_s};
    NameConflicts conflicts(u"/photos/a=b"_s, listing, {}, listing, FolderNaming{});
    const std::vector<bool> all(5, true);
    QCOMPARE(described(conflicts.check(rowsOf(newNames, all), LogMode::On)),
             (QStringList{u"0 taken 1"_s, u"1 taken 0"_s, u"4 taken 1"_s}));
    QCOMPARE(described(conflicts.check(rowsOf(newNames, all), LogMode::Off)),
             QStringList{u"4 same 0"_s});
    QCOMPARE(described(conflicts.check(rowsOf({u"b"_s, u"c"_s, u"e"_s, u"c"_s, u"a"_s}, all),
                                       LogMode::On)),
             (QStringList{u"0 taken 1"_s, u"1 taken 2"_s, u"2 taken 4"_s, u"3 taken 2"_s,
                          u"4 taken 0"_s}));
}

void ConflictsTest::plainNamesPassTheRunsTests()
{
    // The check takes a plain name's tests as passed; they must be. Names up to 40 units long,
    // mostly of letters, reach every width the test reads at a time.
    const QString letters = u"aZ09._-~ "_s;
    const QString alphabet = u"aZ09._-=/ \t\r\n~写真é\U0001F600"_s + QChar(0xD800) + QChar(0) +
                             QChar(0x7F) + QChar(0xFEFF) + QChar(0x80) + QChar(0x1F);
    // The rule spelt out one unit at a time: other text than ASCII only where file names and
    // the log are in UTF-8 (not in CP932 on a Japanese Windows).
    const bool utf8 = fileNamesAreUtf8() && logIsUtf8();
    const auto plainByUnits = [utf8](const QString &name) {
        if (name.isEmpty() || name == u"."_s || name == u".."_s || name.back() == u' ' ||
            name.front() == QChar(0xFEFF))
            return false;
        static const QRegularExpression reserved(u"[<>:\"\\\\|?*]"_s);
        if (onWindows && (name.back() == u'.' || name.contains(reserved)))
            return false;
        return std::none_of(name.cbegin(), name.cend(), [utf8](QChar c) {
            return c < u' ' || c == QChar(0x7F) || c == u'/' || c == u'=' || c.isSurrogate() ||
                   (!utf8 && c.unicode() >= 0x80);
        });
    };
    QRandomGenerator random(14);
    int plain = 0;
    for (int n = 0; n < 20000; ++n) {
        QString name;
        const int length = random.bounded(0, 41);
        const bool odd = random.bounded(2) == 0;
        for (int k = 0; k < length; ++k) {
            const QString &from = odd && random.bounded(12) == 0 ? alphabet : letters;
            name += from[random.bounded(int(from.size()))];
        }
        QCOMPARE(isPlainName(name), plainByUnits(name));
        if (!isPlainName(name))
            continue;
        ++plain;
        QVERIFY2(isValidFileName(name) && readsBackAsKey(name) && logCanWrite(name),
                 qPrintable(name));
    }
    QVERIFY(plain > 1000);
    QVERIFY(!isPlainName(u"."_s) && !isPlainName(u".."_s) && !isPlainName(u"a "_s));
    QCOMPARE(isPlainName(u"写真 1.Jpg"_s), utf8);
}

void ConflictsTest::folderNamingFromTheDisk()
{
    TestDir dir;
    dir.createFile(u"Photo.jpg"_s);
    dir.createFolder(u"sub"_s);
    FolderListing listing(u"*.*"_s, HiddenFiles::Include, {}, {});
    QCOMPARE(listing.setFolder(dir.path()).ok(), true);
    const auto &snapshot = *listing.snapshot();
    // A folder is no file, yet it holds its name.
    QCOMPARE(snapshot.names, QStringList{u"Photo.jpg"_s});
    QCOMPARE(snapshot.others, QStringList{u"sub"_s});
    QVERIFY(snapshot.naming.maxNameBytes >= 255);
    // The temporary folder is on a file system that tells case apart, as the test machines'
    // Linux ones; Windows folders fold case.
    QCOMPARE(snapshot.naming.foldsCase, onWindows);
    NameConflicts conflicts(dir.path(), snapshot.names, snapshot.others, listing.names(),
                            snapshot.naming);
    QCOMPARE(described(conflicts.check(rowsOf({u"sub"_s}, {true}), LogMode::On)),
             QStringList{u"0 taken -1"_s});
}

namespace {

// Random names of a few stems and extensions, in many letter cases, so that rules and swaps meet
// each other's names.
QStringList randomNames(QRandomGenerator &random)
{
    const QStringList stems{u"a"_s, u"A"_s, u"b"_s,    u"00001"_s,  u"00002"_s,
                            u"x"_s, u"X"_s, u"写真"_s, u"Rename"_s, u".h"_s};
    const QStringList extensions{u".jpg"_s, u".JPG"_s, u".Jpg"_s, u".txt"_s, u""_s, u".log"_s};
    QStringList names;
    for (int n = random.bounded(2, 9); n > 0; --n)
        names.append(stems[random.bounded(int(stems.size()))] +
                     extensions[random.bounded(int(extensions.size()))]);
    names.removeDuplicates();
    return names;
}

// New names for a listing: a third of the rounds give the files each other's names, in chains
// and cycles; the others apply a random rule.
QStringList randomNewNames(QRandomGenerator &random, int round, const QStringList &listing)
{
    QStringList newNames;
    if (round % 3 == 0) {
        newNames = listing;
        for (qsizetype i = newNames.size() - 1; i > 0; --i)
            newNames.swapItemsAt(i, random.bounded(int(i) + 1));
        if (random.bounded(2) == 0)
            newNames[random.bounded(int(newNames.size()))] = u"new.jpg"_s;
        return newNames;
    }
    const NameRule rule =
        std::array{NameRule::Upper,  NameRule::Lower,     NameRule::Number, NameRule::NewExtension,
                   NameRule::Prefix, NameRule::DropFirst, NameRule::Capital}[random.bounded(7)];
    const RuleTexts texts{std::array{u"jpg"_s, u"Jpg"_s, u""_s}[random.bounded(3)],
                          std::array{u"A"_s, u""_s, u"x="_s}[random.bounded(3)]};
    return previewNames(listing, rule, ExtensionRule(random.bounded(3)), texts);
}

std::vector<bool> randomTicks(QRandomGenerator &random, qsizetype rows)
{
    std::vector<bool> ticked;
    for (qsizetype i = 0; i < rows; ++i)
        ticked.push_back(random.bounded(5) != 0);
    return ticked;
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

QString folded(const QString &name, bool folds)
{
    if (!folds)
        return name;
    QString out = name;
    for (QChar &c : out)
        c = QChar(foldedUnit(c.unicode()));
    return out;
}

} // namespace

void ConflictsTest::planCarriesOutExactlyTheUnmarkedRows_data()
{
    QTest::addColumn<bool>("folds");
    QTest::addColumn<QString>("folder");
    QTest::newRow("case counts") << false << u"/photos"_s;
    QTest::newRow("case folded") << true << u"/card"_s;
    QTest::newRow("case folded, folder holding =") << true << u"/card/a=b"_s;
}

void ConflictsTest::planCarriesOutExactlyTheUnmarkedRows()
{
    // The marks of a preview and the plan of a run over random folders and rules: the same rows
    // with the same reasons, and the plan's steps, played on the folder's names as it compares
    // them, never meet a name that is taken and leave every unmarked ticked row renamed.
    QFETCH(bool, folds);
    QFETCH(QString, folder);
    QRandomGenerator random(2718);
    FolderNaming naming;
    naming.foldsCase = folds;
    for (int round = 0; round < 600; ++round) {
        const QStringList files = randomNames(random);
        // Where case is folded, a folder holds one spelling of a name.
        QStringList listing;
        QSet<QString> seen;
        for (const QString &name : files) {
            if (!seen.contains(folded(name, folds))) {
                seen.insert(folded(name, folds));
                listing.append(name);
            }
        }
        QStringList others;
        if (random.bounded(3) == 0 && !seen.contains(folded(u"00001.Jpg"_s, folds)))
            others.append(u"00001.Jpg"_s);
        const QStringList newNames = randomNewNames(random, round, listing);
        const std::vector<bool> ticked = randomTicks(random, listing.size());
        const LogMode log = random.bounded(4) == 0 ? LogMode::Off : LogMode::On;

        NameConflicts conflicts(folder, listing, others, listing, naming);
        const ConflictMarks marks = conflicts.check(rowsOf(newNames, ticked), log);
        QList<RenameRow> rows;
        QString shown;
        for (qsizetype i = 0; i < listing.size(); ++i) {
            rows.append({listing[i], newNames[i], ticked[size_t(i)]});
            shown += u"%1 > %2%3; "_s.arg(listing[i], newNames[i],
                                          ticked[size_t(i)] ? u""_s : u" (unticked)"_s);
        }
        // The run plans with the preview's object where it may: checked before, it must plan
        // as a fresh one does.
        NameConflicts fresh(folder, listing, others, listing, naming);
        const RunPlan plan = planRun(round % 2 ? conflicts : fresh, rowsOf(newNames, ticked), log);
        QCOMPARE(described(plan.marks), described(marks));

        QHash<QString, QString> names; // the folder as it compares names, to each exact name
        for (const QString &name : listing + others)
            names.insert(folded(name, folds), name);
        const auto move = [&](const QString &from, const QString &to) {
            QVERIFY2(names.value(folded(from, folds)) == from,
                     qPrintable(from + u" in "_s + shown));
            names.remove(folded(from, folds));
            QVERIFY2(!names.contains(folded(to, folds)), qPrintable(to + u" in "_s + shown));
            names.insert(folded(to, folds), to);
        };
        QSet<qint32> carried;
        for (const PlanStep &step : plan.steps) {
            const RenameRow &row = rows[step.row];
            if (step.move == Move::IntoTemp) {
                move(row.formerName, plan.tempNames[size_t(step.cycle)]);
            } else if (step.move == Move::OutOfTemp) {
                move(plan.tempNames[size_t(step.cycle)], row.newName);
            } else {
                move(row.formerName, row.newName);
            }
            if (step.move != Move::IntoTemp) {
                QVERIFY2(!carried.contains(step.row), qPrintable(u"twice in "_s + shown));
                carried.insert(step.row);
            }
        }
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool renamed =
                rowNeedsRename(rows[i].ticked, rows[i].formerName, rows[i].newName) &&
                !refuses(marks.at(i).reason);
            QCOMPARE(carried.contains(qint32(i)), renamed);
            const QString &now = renamed ? rows[i].newName : rows[i].formerName;
            QVERIFY2(names.value(folded(now, folds)) == now, qPrintable(now + u" in "_s + shown));
        }
    }
}

void ConflictsTest::runRefusesExactlyTheMarkedRows_data()
{
    QTest::addColumn<QString>("sub"); // the folder renamed in, within the test's folder
    QTest::newRow("plain folder") << QString();
    // The log's keys would be cut at the "=": there the run carries out chains, not cycles.
    QTest::newRow("folder holding =") << u"a=b"_s;
}

void ConflictsTest::runRefusesExactlyTheMarkedRows()
{
    // Random folders and rules on the disk: the run refuses exactly the rows the preview marks,
    // renames every other ticked row, and Undo takes the run back.
    QFETCH(QString, sub);
    QRandomGenerator random(1414);
    for (int round = 0; round < 150; ++round) {
        TestDir top;
        if (!sub.isEmpty())
            top.createFolder(sub);
        TestDir dir(sub.isEmpty() ? top.path() : top.filePath(sub));
        const QStringList names = randomNames(random);
        // A folder that folds case holds the first of the names alike but for case.
        for (const QString &name : names) {
            if (!QFileInfo::exists(dir.filePath(name)))
                dir.createFile(name, name.toUtf8());
        }
        if (random.bounded(3) == 0 && !QFileInfo::exists(dir.filePath(u"00001.Jpg"_s)))
            dir.createFolder(u"00001.Jpg"_s);
        FolderListing listing(u"*.*"_s, HiddenFiles::Include, {}, {});
        QVERIFY(listing.setFolder(dir.path()).ok());
        const auto &snapshot = *listing.snapshot();
        const QStringList newNames = randomNewNames(random, round, listing.names());
        const std::vector<bool> ticked = randomTicks(random, newNames.size());
        NameConflicts conflicts(dir.path(), snapshot.names, snapshot.others, listing.names(),
                                snapshot.naming);
        const ConflictMarks marks = conflicts.check(rowsOf(newNames, ticked), LogMode::On);

        QList<RenameRow> rows;
        QStringList refused;
        QString shown;
        for (qsizetype i = 0; i < newNames.size(); ++i) {
            rows.append({listing.name(i), newNames[i], ticked[size_t(i)]});
            const Conflict reason = marks.at(i).reason;
            if (refuses(reason))
                refused.append(listing.name(i));
            shown += u"%1 > %2%3; "_s.arg(listing.name(i), newNames[i],
                                          ticked[size_t(i)] ? u""_s : u" (unticked)"_s);
        }
        const QStringList start = dir.entries();
        const RenameRunResult result = runRenames(dir.path(), rows, LogMode::On);
        QVERIFY2(!result.stoppedBy, qPrintable(shown));
        QStringList failed;
        for (const RenameFailure &failure : result.failures)
            failed.append(failure.formerName);
        QCOMPARE(sorted(failed), sorted(refused));
        // Every file has the name its row gave it, with its own bytes.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool renamed =
                rowNeedsRename(rows[i].ticked, rows[i].formerName, rows[i].newName) &&
                !refuses(marks.at(i).reason);
            const QString &now = renamed ? rows[i].newName : rows[i].formerName;
            QCOMPARE(dir.read(now), rows[i].formerName.toUtf8());
        }
        if (result.logPath.isEmpty())
            continue;
        const UndoResult undone = undoRenames(dir.path(), result.logPath);
        QVERIFY2(undone.left.isEmpty(), qPrintable(shown));
        QCOMPARE(dir.entries(), start);
    }
}

QTEST_GUILESS_MAIN(ConflictsTest)
#include "tst_conflicts.moc"
