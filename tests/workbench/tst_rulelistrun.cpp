#include "renamelog/lognames.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerun.h"
#include "workbench/rulepreview.h"
#include "workbench/undo.h"

#include <QDebug>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <memory>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// Pieces of names that meet each other under the rules: letters alike but for case, digits a
// Number rule writes, dots that move the split between name and extension, blanks that Tidy
// takes, kana and kanji, and a copy mark.
const QStringList pieces{u"a"_s, u"A"_s,  u"b"_s,  u"1"_s,  u"2"_s,  u"."_s,
                         u" "_s, u"写"_s, u"真"_s, u"ー"_s, u"(1)"_s};
const QStringList extensions{u"txt"_s, u"TXT"_s, u"Txt"_s, u"jpg"_s, u"1"_s, u"写"_s, u"log"_s};

QString pick(QRandomGenerator &random, const QStringList &from)
{
    return from[random.bounded(int(from.size()))];
}

bool chance(QRandomGenerator &random, int oneIn)
{
    return random.bounded(oneIn) == 0;
}

QString randomName(QRandomGenerator &random)
{
    QString name;
    for (int n = random.bounded(1, 4); n > 0; --n)
        name += pick(random, pieces);
    switch (random.bounded(5)) {
    case 0:
    case 1: // no extension but what the pieces bring
        break;
    case 4: // several dots
        name += u'.' + pick(random, pieces);
        [[fallthrough]];
    default:
        name += u'.' + pick(random, extensions);
    }
    return name;
}

// A series of files numbered from `first`, with at least `width` digits.
struct Series
{
    int count = 0;
    int first = 0;
    int width = 1;
};

// A folder of 5 to 30 files that each hold the name they were made with, some alike but for
// case, now and then beside a subfolder, a user's file of log form or one the run leaves alone
// as a log. A third of the folders start with a numbered series, which numbering rules shift
// or turn round into chains and cycles of names.
Series fillFolder(QRandomGenerator &random, TestDir &dir)
{
    QStringList made;
    const int files = random.bounded(5, 31);
    Series series;
    if (chance(random, 3))
        series = {random.bounded(2, files + 1), random.bounded(3), chance(random, 2) ? 1 : 5};
    const QString extension = chance(random, 2) ? u".txt"_s : QString();
    for (int tries = 0; made.size() < files && tries < 8 * files; ++tries) {
        QString name =
            made.size() < series.count
                ? QString::number(series.first + made.size()).rightJustified(series.width, u'0') +
                      extension
                : randomName(random);
        if (!made.isEmpty() && chance(random, 4)) {
            const QString other = pick(random, made);
            name = chance(random, 2) ? other.toUpper() : other.toLower();
        }
        // A folder that folds case holds the first of the names alike but for case.
        if (!firstNameRefusedHere({name}).isEmpty() || QFileInfo::exists(dir.filePath(name)))
            continue;
        dir.createFile(name, name.toUtf8());
        made.append(name);
    }
    if (chance(random, 5)) {
        const QString name = randomName(random);
        if (firstNameRefusedHere({name}).isEmpty() && !QFileInfo::exists(dir.filePath(name)))
            dir.createFolder(name);
    }
    for (const QString &name : {u"Rename.log"_s, u"old rename.log"_s}) {
        if (chance(random, 6))
            dir.createFile(name, name.toUtf8());
    }
    return series;
}

// A rule of any kind; a Number rule counting down starts near `files`, so that it can turn a
// numbered series round.
ListRule randomRule(QRandomGenerator &random, int files)
{
    struct Replacement
    {
        QString find;
        QString replacement;
        bool regex;
    };
    static const std::array replacements{
        Replacement{u"a"_s, u"b"_s, false},
        Replacement{u"(1)"_s, QString(), false},
        Replacement{u"."_s, QString(), false},
        Replacement{u"a"_s, u"A"_s, false},
        Replacement{u"ー"_s, u" "_s, false},
        Replacement{u"([ab])(\\d)"_s, u"$2$1"_s, true},
        Replacement{u"^(.)(.*)$"_s, u"$2$1"_s, true},
        Replacement{u"(?<k>写|真)"_s, u"${k}${k}"_s, true},
        Replacement{u"\\s+"_s, u"_"_s, true},
        Replacement{u"\\."_s, u".."_s, true},
        Replacement{u"[aA]"_s, u"$$"_s, true},
        Replacement{u"$"_s, u"1"_s, true},
        Replacement{u"x*"_s, u"-"_s, true},
        Replacement{u"(\\d+)"_s, u"($1)"_s, true},
    };
    static const QStringList texts{u"a"_s, u"A"_s,   u"1"_s,    u" "_s,     u"写"_s,
                                   u"."_s, u"(1)"_s, QString(), u"Rename"_s};
    static const QStringList templates{
        u"{name}{ext}"_s, u"{name}.{ext}"_s, u"{n}"_s,      u"{name} {n}"_s, u"{ext}.{name}"_s,
        u"x{n}.{ext}"_s,  u"{name}{n}"_s,    u"{folder}"_s, u"{name}.log"_s, u"{n}{bad}"_s};

    ListRule rule;
    rule.kind = ListRuleKind(random.bounded(8));
    rule.part = RulePart(random.bounded(3));
    rule.enabled = !chance(random, 5);
    switch (rule.kind) {
    case ListRuleKind::Replace: {
        const Replacement &r = replacements[size_t(random.bounded(int(replacements.size())))];
        rule.find = r.find;
        rule.replacement = r.replacement;
        rule.regex = r.regex;
        rule.caseSensitive = !chance(random, 3);
        rule.firstOnly = chance(random, 3);
        break;
    }
    case ListRuleKind::Insert:
        rule.text = pick(random, texts);
        rule.position = random.bounded(5);
        rule.fromEnd = chance(random, 2);
        break;
    case ListRuleKind::Remove:
        rule.position = random.bounded(4);
        rule.count = random.bounded(4);
        rule.fromEnd = chance(random, 2);
        break;
    case ListRuleKind::Case:
        rule.style = CaseStyle(random.bounded(4));
        break;
    case ListRuleKind::Tidy:
        break;
    case ListRuleKind::Template:
        rule.text = pick(random, templates);
        break;
    case ListRuleKind::Number:
        rule.step = std::array{1, 1, 2, -1, 0}[size_t(random.bounded(5))];
        rule.start = rule.step < 0 ? files - random.bounded(2) : random.bounded(-1, 4);
        rule.width = std::array{1, 1, 2, 5}[size_t(random.bounded(4))];
        rule.place = NumberPlace(random.bounded(4));
        rule.order = std::array{NumberOrder::Listing, NumberOrder::Natural,
                                NumberOrder::Size}[size_t(random.bounded(3))];
        break;
    case ListRuleKind::Convert:
        rule.encoding = guessedEncodings[random.bounded(int(std::size(guessedEncodings)))];
        break;
    }
    return rule;
}

QString described(const ListRule &rule)
{
    static const QStringList kinds{u"Replace"_s, u"Insert"_s,   u"Remove"_s, u"Case"_s,
                                   u"Tidy"_s,    u"Template"_s, u"Number"_s, u"Convert"_s};
    static const QStringList parts{u"name"_s, u"extension"_s, u"whole"_s};
    QString out = kinds[int(rule.kind)] + u" on " + parts[int(rule.part)] + u':';
    const auto quoted = [](const QString &text) -> QString {
        return u'"' + text + u'"';
    };
    switch (rule.kind) {
    case ListRuleKind::Replace:
        out += u' ' + quoted(rule.find) + u" by " + quoted(rule.replacement) +
               (rule.regex ? u" regex"_s : u" plain"_s) +
               (rule.caseSensitive ? QString() : u" any-case"_s) +
               (rule.firstOnly ? u" first"_s : QString());
        break;
    case ListRuleKind::Insert:
        out += u' ' + quoted(rule.text) + u" at " + QString::number(rule.position) +
               (rule.fromEnd ? u" from end"_s : QString());
        break;
    case ListRuleKind::Remove:
        out += u' ' + QString::number(rule.count) + u" at " + QString::number(rule.position) +
               (rule.fromEnd ? u" from end"_s : QString());
        break;
    case ListRuleKind::Case:
        out += u" style " + QString::number(int(rule.style));
        break;
    case ListRuleKind::Tidy:
        break;
    case ListRuleKind::Template:
        out += u' ' + quoted(rule.text);
        break;
    case ListRuleKind::Number:
        out += u" start %1 step %2 width %3 place %4 order %5"_s.arg(rule.start)
                   .arg(rule.step)
                   .arg(rule.width)
                   .arg(int(rule.place))
                   .arg(int(rule.order));
        break;
    case ListRuleKind::Convert:
        out += u" from " + nameEncodingWord(rule.encoding);
        break;
    }
    return rule.enabled ? out : out + u" (off)";
}

// New names typed over a few rows: another file's name, two files' names swapped, a fresh one,
// the same in another case, nothing at all, or a log's name.
HandEdits randomEdits(QRandomGenerator &random, const QStringList &names)
{
    HandEdits edits;
    if (names.isEmpty() || !chance(random, 3))
        return edits;
    for (int n = random.bounded(1, 3); n > 0; --n) {
        const QString &file = names[random.bounded(int(names.size()))];
        const QString &other = names[random.bounded(int(names.size()))];
        switch (random.bounded(6)) {
        case 0:
            edits.insert(file, other);
            break;
        case 1:
            edits.insert(file, other);
            edits.insert(other, file);
            break;
        case 2:
            edits.insert(file, randomName(random));
            break;
        case 3:
            edits.insert(file, file.toUpper());
            break;
        case 4:
            edits.insert(file, QString());
            break;
        default:
            edits.insert(file, u"Rename1.log"_s);
        }
    }
    return edits;
}

// "name:holds" of every entry of the folder, subfolders as "name/".
QStringList onDisk(const TestDir &dir, const QString &leaveOut = {})
{
    QStringList found;
    for (const QString &name : dir.entries()) {
        if (name == leaveOut)
            continue;
        if (QFileInfo(dir.filePath(name)).isDir())
            found.append(name + u'/');
        else
            found.append(name + u':' + QString::fromUtf8(dir.read(name)));
    }
    return sorted(found);
}

// What the window shows of a row: the file, its new name, its tick and its mark.
QString shownRow(const QString &file, const PreviewRow &row)
{
    return u"  \"%1\" > \"%2\"%3%4%5"_s.arg(
        file, row.newName, row.ticked ? QString() : u" (unticked)"_s,
        row.edited ? u" (edited)"_s : QString(),
        row.mark.reason == Conflict::None
            ? QString()
            : u" mark %1 by %2"_s.arg(int(row.mark.reason)).arg(row.mark.by));
}

// Tells what the round was made of when it failed, so that it can be told and cut down.
struct ShownOnFailure
{
    QString text;
    ~ShownOnFailure()
    {
        if (QTest::currentTestFailed())
            qWarning().noquote() << text;
    }
};

void setMarks(QList<PreviewRow> &rows, const ConflictMarks &marks)
{
    for (PreviewRow &row : rows)
        row.mark = {};
    for (const MarkedRow &m : marks.marked)
        rows[m.row].mark = m.conflict;
}

} // namespace

class RuleListRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unmarkedRowsRenameAndUndo_data();
    void unmarkedRowsRenameAndUndo();
};

void RuleListRunTest::unmarkedRowsRenameAndUndo_data()
{
    QTest::addColumn<quint32>("seed");
    // A fixed list, so that a failure comes back with its seed.
    for (quint32 seed = 1; seed <= 60; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

void RuleListRunTest::unmarkedRowsRenameAndUndo()
{
    // A random folder under a random option rule, rule list, hand edits and ticks, taken through
    // the window's steps: the preview is marked, the rows the run would refuse are unticked, the
    // rest are renamed and undone. The run refuses nothing, the folder holds what the preview
    // promised, and Undo gives back the folder as it was.
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    TestDir dir;
    QVERIFY(dir.isValid());
    const Series series = fillFolder(random, dir);
    const QStringList start = onDisk(dir);

    const NameRule rule = std::array{NameRule::Upper,        NameRule::Lower,  NameRule::Number,
                                     NameRule::NewExtension, NameRule::Prefix, NameRule::DropFirst,
                                     NameRule::Capital}[size_t(random.bounded(7))];
    const ExtensionRule extensionRule = ExtensionRule(random.bounded(3));
    const RuleTexts texts{pick(random, {QString(), u"jpg"_s, u"A"_s, u"写"_s, u"log"_s, u"a.b"_s}),
                          pick(random, {QString(), u"a"_s, u"1 "_s, u"(1)"_s, u"Rename"_s})};
    std::vector<ListRule> rules;
    for (int n = random.bounded(1, 5); n > 0; --n)
        rules.push_back(randomRule(random, int(dir.entries().size())));
    // Over a numbered series, a Number rule often counts it again, shifted or turned round, so
    // that the files take each other's names.
    if (series.count > 0 && chance(random, 2)) {
        ListRule &number = rules[size_t(random.bounded(int(rules.size())))];
        number = {};
        number.kind = ListRuleKind::Number;
        number.width = series.width;
        number.step = chance(random, 2) ? 1 : -1;
        number.start = random.bounded(-1, 2) +
                       (number.step > 0 ? series.first : series.first + series.count - 1);
        number.order = chance(random, 2) ? NumberOrder::Listing : NumberOrder::Natural;
    }

    ShownOnFailure shown;
    shown.text =
        u"option rule %1, extension rule %2, new extension \"%3\", prefix \"%4\"\n"_s.arg(int(rule))
            .arg(int(extensionRule))
            .arg(texts.newExtension, texts.prefix);
    for (const ListRule &listRule : rules)
        shown.text += u"  " + described(listRule) + u'\n';

    const auto cache = std::make_shared<SnapshotCache>();
    FolderListing files(u"*.*"_s, HiddenFiles::Include, {}, cache);
    FolderListing logs(
        u"Rename*.log"_s, HiddenFiles::Exclude, [](QStringView name) { return isLogName(name); },
        cache);
    QVERIFY(files.setFolder(dir.path()).ok());
    QVERIFY(logs.setFolder(files.folder()).ok());
    const QStringList &names = files.names();

    const RuleList list(rules);
    const std::vector<RuleFile> details = ruleFiles(files.folder(), names, readsFileDetails(rules));
    QList<PreviewRow> rows = previewRows(names, rule, extensionRule, texts, list, details,
                                         countingPositions(names, details, list.numberOrder()));
    applyHandEdits(rows, names, randomEdits(random, names));
    for (PreviewRow &row : rows)
        row.ticked = !chance(random, 6);

    // The window checks the rows at each change of a tick: the user unticks what is marked as
    // refused until nothing is.
    const std::shared_ptr<const FolderSnapshot> &snapshot = files.snapshot();
    auto conflicts = std::make_unique<NameConflicts>(files.folder(), snapshot->names,
                                                     snapshot->others, names, snapshot->naming);
    ConflictMarks marks = conflicts->check(rows, LogMode::On);
    setMarks(rows, marks);
    for (int passes = 0; marks.refused() > 0; ++passes) {
        QVERIFY2(passes < names.size(), qPrintable(u"the marks never settle"_s));
        for (const MarkedRow &m : marks.marked) {
            if (refuses(m.conflict.reason))
                rows[m.row].ticked = false;
        }
        marks = conflicts->check(rows, LogMode::On);
        setMarks(rows, marks);
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        shown.text += shownRow(names[i], rows[i]) + u'\n';

    // What the preview promises: each ticked row's file under its new name, the rest as they
    // were. A file the run takes for a log keeps its name.
    QStringList promised = start;
    QStringList renamed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i].ticked && rows[i].newName != names[i] && !isSkippedAsLog(names[i])) {
            QVERIFY(promised.removeOne(names[i] + u':' + names[i]));
            renamed.append(names[i]);
        }
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (renamed.contains(names[i]))
            promised.append(rows[i].newName + u':' + names[i]);
    }

    qint64 lastDone = 0;
    bool progressInOrder = true;
    const RunProgress progress = [&](qint64 done, qint64 total) {
        progressInOrder = progressInOrder && done >= lastDone && done <= total;
        lastDone = done;
        return true;
    };
    // The check and its last marks go with the run, as the command line hands them over.
    const RenameRunResult result =
        runRenames(files.folder(), names, rows, LogMode::On, progress,
                   {cache, std::move(conflicts), std::make_unique<ConflictMarks>(marks)});
    QVERIFY(result.started);
    QStringList refused;
    for (const RenameFailure &failure : result.failures)
        refused.append(failure.formerName + u": " + failure.result.text());
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(u"; ")));
    QVERIFY2(!result.stoppedBy, qPrintable(result.stoppedBy ? result.stoppedBy->formerName + u": " +
                                                                  result.stoppedBy->result.text()
                                                            : QString()));
    QVERIFY(progressInOrder);
    QCOMPARE(sorted(result.renamed), sorted(renamed));
    if (renamed.isEmpty()) {
        QCOMPARE(result.logPath, QString());
        QCOMPARE(onDisk(dir), start);
        return;
    }
    QVERIFY(result.logSync.ok());
    const QString logName = QFileInfo(result.logPath).fileName();
    QCOMPARE(result.logPath, dir.filePath(logName));
    QCOMPARE(onDisk(dir, logName), sorted(promised));

    // Undo from the folder listed again, as the window does after a run.
    FsResult read;
    const std::shared_ptr<const FolderSnapshot> after = cache->read(files.folder(), &read);
    QVERIFY(read.ok());
    files.refresh(after);
    logs.refresh(after);
    QVERIFY(logs.names().contains(logName));
    const UndoResult undone = undoLatestRun(logs.folder(), logs.names(), {}, cache);
    QCOMPARE(undone.status, UndoResult::Done);
    QCOMPARE(undone.log, result.logPath);
    QStringList left;
    for (const UndoLeft &l : undone.left)
        left.append(l.name + u": " + l.result.text());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u"; ")));
    QCOMPARE(sorted(undone.restored), sorted(renamed));
    QVERIFY(undone.logDeleted);
    QCOMPARE(onDisk(dir), start);
}

QTEST_GUILESS_MAIN(RuleListRunTest)
#include "tst_rulelistrun.moc"
