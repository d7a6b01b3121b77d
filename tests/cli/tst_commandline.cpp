/*
 * Tests readCommandLine, which turns an argument list into a CommandLineRead that holds either a
 * parsed line (command, folder, type, log and json flags, rules, pages) or an error text. The
 * parsed rules are run through ruleRows over fixed file names, and the new names are checked
 * against written-out results or against previewRows, the window's NameRule and ExtensionRule
 * path. Presets come from the lookup passed as the second argument. noPreset finds nothing, and
 * onePreset knows a single name. One test leaves the lookup out and reads a preset file that
 * PresetStore::exportTo has written.
 */
#include "cli/commandline.h"
#include "support/testdir.h"
#include "workbench/namerules.h"

#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// Names where the parts are easy to split wrongly, and where a character is more than one code
// unit: a kana with its combining sound mark, a half-width one with its own, a surrogate pair.
const QStringList trickyNames{
    u"a.txt"_s,
    u"noext"_s,
    u"Archive.Tar.GZ"_s,
    u".bashrc"_s,
    u"ends."_s,
    u"..twodots"_s,
    u"か\u3099きく.txt"_s,
    u"ｶﾞｷﾞ.ﾃﾞｰﾀ"_s,
    u"\U0001F600smile.Png"_s,
    u"ÉCOLE.Ärger"_s,
    u"straße.ß"_s,
    u"x"_s,
};

// Answers every name with a default PresetRead, so any --preset is expected to fail, as the
// "missing preset" row checks.
PresetRead noPreset(const QString &)
{
    return {};
}

// Knows only "upper": one Case rule over the whole name, extension included, so ab.txt becomes
// AB.TXT. Any other name gets the default read.
PresetRead onePreset(const QString &name)
{
    PresetRead read;
    if (name != u"upper")
        return read;
    read.status = PresetRead::Status::Read;
    read.name = name;
    ListRule upper;
    upper.kind = ListRuleKind::Case;
    upper.part = RulePart::Whole;
    read.rules.push_back(upper);
    return read;
}

// Keeps the row order of ruleRows. The counter test shows that this is the order the files were
// given, even when --order numbers them in another order.
QStringList names(const QList<PreviewRow> &rows)
{
    QStringList out;
    for (const PreviewRow &row : rows)
        out.append(row.newName);
    return out;
}

} // namespace

// Each slot is a QtTest case. The _data slots fill tables that the slot of the same name reads row
// by row with QFETCH.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void badArguments_data();
    void badArguments();
    void readsOptionsAndFolder_data();
    void readsOptionsAndFolder();
    void modifiersApplyToTheNextRule();
    void counterOptionsSetTheOneCounter();
    void presetRulesStandWhereGiven();
    void sameNamesAsTheOptionRules_data();
    void sameNamesAsTheOptionRules();
    void noRuleKeepsEveryName();
};

void TestCommandLine::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named"); // what the error must name

    // With no arguments at all, the error still has to mention preview, so it names at least one
    // command.
    QTest::newRow("nothing") << QStringList{} << u"preview"_s;
    QTest::newRow("unknown command") << QStringList{u"rename"_s, u"."_s} << u"rename"_s;
    QTest::newRow("unknown option") << QStringList{u"run"_s, u"--upper"_s, u"."_s} << u"--upper"_s;
    // An empty text is contained in any string, so rows with an empty named column check only that
    // parsing fails with some message.
    QTest::newRow("no folder") << QStringList{u"preview"_s, u"--number"_s} << QString();
    // The extra positional arguments show up in the error joined by a space.
    QTest::newRow("two folders") << QStringList{u"run"_s, u"a"_s, u"b"_s} << u"a b"_s;
    // --replace takes two values, and only one follows it here.
    QTest::newRow("missing value")
        << QStringList{u"run"_s, u"."_s, u"--replace"_s, u"x"_s} << u"--replace"_s;
    QTest::newRow("bad case") << QStringList{u"run"_s, u"--case-name"_s, u"title"_s, u"."_s}
                              << u"title"_s;
    QTest::newRow("bad order") << QStringList{u"run"_s, u"--order"_s, u"shot"_s, u"."_s}
                               << u"shot"_s;
    QTest::newRow("bad number") << QStringList{u"run"_s, u"--number-step"_s, u"two"_s, u"."_s}
                                << u"two"_s;
    // A negative count is rejected, and the error names the option rather than the value.
    QTest::newRow("bad remove count")
        << QStringList{u"run"_s, u"--remove"_s, u"0"_s, u"-1"_s, u"."_s} << u"--remove"_s;
    // The pattern fails to compile, and the message must give the place of the fault in the form
    // the expected text shows, not just the option name.
    QTest::newRow("invalid regex with place")
        << QStringList{u"run"_s, u"--regex"_s, u"--replace"_s, u"ab(c"_s, u"x"_s, u"."_s}
        << u"5 文字目"_s;
    // A modifier such as --regex must be followed by a rule it can apply to, and --number is not
    // one.
    QTest::newRow("regex before another rule")
        << QStringList{u"run"_s, u"--regex"_s, u"--number"_s, u"."_s} << u"--regex"_s;
    // A modifier with no rule after it is an error rather than being dropped.
    QTest::newRow("regex left over")
        << QStringList{u"run"_s, u"."_s, u"--ignore-case"_s} << u"--ignore-case"_s;
    // --case-name always works on the name part, so a part option before it is refused.
    QTest::newRow("part on a rule of fixed part")
        << QStringList{u"run"_s, u"--ext"_s, u"--case-name"_s, u"upper"_s, u"."_s} << u"--ext"_s;
    QTest::newRow("part left over") << QStringList{u"run"_s, u"."_s, u"--whole"_s} << u"--whole"_s;
    // The --type value may not contain a slash.
    QTest::newRow("type with a folder")
        << QStringList{u"run"_s, u"--type"_s, u"a/b"_s, u"."_s} << u"a/b"_s;
    // undo takes neither rule options nor the log choice, and repair-links takes no --type and
    // needs at least one page after the folder.
    QTest::newRow("rules on undo")
        << QStringList{u"undo"_s, u"--number"_s, u"."_s} << u"--number"_s;
    QTest::newRow("log choice on undo")
        << QStringList{u"undo"_s, u"--no-log"_s, u"."_s} << u"--no-log"_s;
    QTest::newRow("type on repair-links")
        << QStringList{u"repair-links"_s, u"--type"_s, u"htm"_s, u"."_s, u"a.htm"_s} << u"--type"_s;
    QTest::newRow("repair-links without a page")
        << QStringList{u"repair-links"_s, u"."_s} << QString();
    QTest::newRow("missing preset")
        << QStringList{u"run"_s, u"--preset"_s, u"none"_s, u"."_s} << u"none"_s;
}

void TestCommandLine::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    const CommandLineRead read = readCommandLine(arguments, noPreset);
    QVERIFY(!read.line);
    QVERIFY(!read.error.isEmpty());
    // On failure, the actual error is printed so that a mismatched wording is visible.
    QVERIFY2(read.error.contains(named), qPrintable(read.error));
}

void TestCommandLine::readsOptionsAndFolder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("json");
    QTest::addColumn<int>("rules");
    QTest::addColumn<QStringList>("pages");

    // The defaults when no option sets them are a type of "*", logging on and JSON off.
    QTest::newRow("help") << QStringList{u"--help"_s} << int(CliCommand::Help) << QString()
                          << u"*"_s << true << false << 0 << QStringList{};
    // -h wins even after a folder and other options, yet --json, read before it, is still
    // recorded.
    QTest::newRow("help after options")
        << QStringList{u"run"_s, u"--json"_s, u"."_s, u"-h"_s} << int(CliCommand::Help) << QString()
        << u"*"_s << true << true << 0 << QStringList{};
    QTest::newRow("preview, no rule")
        << QStringList{u"preview"_s, u"dir"_s} << int(CliCommand::Preview) << u"dir"_s << u"*"_s
        << true << false << 0 << QStringList{};
    QTest::newRow("run, options after folder")
        << QStringList{u"run"_s,    u"dir"_s, u"--no-log"_s, u"--json"_s,
                       u"--type"_s, u"jpg"_s, u"--number"_s}
        << int(CliCommand::Run) << u"dir"_s << u"jpg"_s << false << true << 1 << QStringList{};
    // "--" ends option parsing, so a folder whose name starts with dashes can be given.
    QTest::newRow("folder after --")
        << QStringList{u"run"_s, u"--"_s, u"--odd"_s} << int(CliCommand::Run) << u"--odd"_s
        << u"*"_s << true << false << 0 << QStringList{};
    // --new-ext produces two rules, not one.
    QTest::newRow("new-ext is two rules")
        << QStringList{u"run"_s, u"--new-ext"_s, u"jpg"_s, u"d"_s} << int(CliCommand::Run) << u"d"_s
        << u"*"_s << true << false << 2 << QStringList{};
    QTest::newRow("undo") << QStringList{u"undo"_s, u"--json"_s, u"d"_s} << int(CliCommand::Undo)
                          << u"d"_s << u"*"_s << true << true << 0 << QStringList{};
    // Paths after the folder are pages, and a --json between them is still read as an option.
    QTest::newRow("repair-links, pages after the folder")
        << QStringList{u"repair-links"_s, u"d"_s, u"a.htm"_s, u"--json"_s, u"b/c.html"_s}
        << int(CliCommand::RepairLinks) << u"d"_s << u"*"_s << true << true << 0
        << QStringList{u"a.htm"_s, u"b/c.html"_s};
}

void TestCommandLine::readsOptionsAndFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QString, folder);
    QFETCH(QString, type);
    QFETCH(bool, log);
    QFETCH(bool, json);
    QFETCH(int, rules);
    QFETCH(QStringList, pages);
    const CommandLineRead read = readCommandLine(arguments, noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    QCOMPARE(int(read.line->command), command);
    QCOMPARE(read.line->folder, folder);
    QCOMPARE(read.line->type, type);
    QCOMPARE(read.line->log, log);
    QCOMPARE(read.line->json, json);
    QCOMPARE(int(read.line->rules.size()), rules);
    QCOMPARE(read.line->pages, pages);
}

void TestCommandLine::modifiersApplyToTheNextRule()
{
    // Rule 0 takes --ext, --regex and --first. Rule 1 is a bare --replace. Rule 2 is --whole with
    // --insert -2, so each modifier is used up by the next rule only.
    const CommandLineRead read =
        readCommandLine({u"run"_s, u"--ext"_s, u"--regex"_s, u"--first"_s, u"--replace"_s,
                         u"^j(p)e?g$"_s, u"J$1G"_s, u"--replace"_s, u"a"_s, u"b"_s, u"--whole"_s,
                         u"--insert"_s, u"-2"_s, u"_"_s, u"."_s},
                        noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    const std::vector<ListRule> &rules = read.line->rules;
    QCOMPARE(rules.size(), size_t(3));
    QCOMPARE(rules[0].part, RulePart::Extension);
    QVERIFY(rules[0].regex);
    QVERIFY(rules[0].firstOnly);
    // Case-sensitive is the default when --ignore-case is absent.
    QVERIFY(rules[0].caseSensitive);
    // The second --replace stands alone: plain text, every match, on the name part.
    QCOMPARE(rules[1].part, RulePart::Name);
    QVERIFY(!rules[1].regex);
    QVERIFY(!rules[1].firstOnly);
    QCOMPARE(rules[2].part, RulePart::Whole);
    // An --insert position of -2 is stored as position 2 counted from the end.
    QCOMPARE(rules[2].position, 2);
    QVERIFY(rules[2].fromEnd);

    const QList<PreviewRow> rows = ruleRows(u"/x"_s, {u"banana.jpeg"_s, u"a.jpg.jpg"_s}, rules);
    // For banana.jpeg, the extension jpeg becomes JpG, banana becomes bbnbnb, and "_" goes two
    // characters from the end, giving bbnbnb.J_pG. The second result holds only if the extension
    // part of a.jpg.jpg is jpg.jpg, which the anchored pattern misses, so only a becomes b before
    // the insert.
    QCOMPARE(names(rows), (QStringList{u"bbnbnb.J_pG"_s, u"b.jpg.j_pg"_s}));
}

void TestCommandLine::counterOptionsSetTheOneCounter()
{
    const QStringList files{u"b10.txt"_s, u"b9.txt"_s, u"a.txt"_s};
    // Without --number, the template's {n} counts as the options say.
    CommandLineRead read =
        readCommandLine({u"run"_s, u"--template"_s, u"{n}-{name}"_s, u"--number-start"_s, u"10"_s,
                         u"--number-step"_s, u"-3"_s, u"--number-width"_s, u"3"_s, u"--order"_s,
                         u"natural"_s, u"."_s},
                        noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    // Natural order counts a, b9, b10 as 10, 7 and 4, padded to width 3. The rows still come back
    // in the given order.
    QCOMPARE(names(ruleRows(u"/x"_s, files, read.line->rules)),
             (QStringList{u"004-b10.txt"_s, u"007-b9.txt"_s, u"010-a.txt"_s}));
    // With it, both write the same count, set wherever the options stand.
    read = readCommandLine({u"run"_s, u"--number-width"_s, u"2"_s, u"--template"_s, u"{n}{name}"_s,
                            u"--ext"_s, u"--number"_s, u"."_s},
                           noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    // Neither the template nor --number changes the given order here, so both count 01, 02, 03 at
    // width 2: the template prefixes the count and --ext --number replaces the extension with it.
    QCOMPARE(names(ruleRows(u"/x"_s, files, read.line->rules)),
             (QStringList{u"01b10.01"_s, u"02b9.02"_s, u"03a.03"_s}));
    // A name holding "{n}" itself is not counted into when no template writes the count.
    read = readCommandLine({u"run"_s, u"--number-start"_s, u"5"_s, u"."_s}, noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    QCOMPARE(names(ruleRows(u"/x"_s, {u"a.txt"_s}, read.line->rules)), QStringList{u"a.txt"_s});
}

void TestCommandLine::presetRulesStandWhereGiven()
{
    const CommandLineRead read =
        readCommandLine({u"run"_s, u"--prefix"_s, u"x"_s, u"--preset"_s, u"upper"_s, u"--replace"_s,
                         u"X"_s, u"y"_s, u"."_s},
                        onePreset);
    QVERIFY2(read.line, qPrintable(read.error));
    // x gives xab.txt, the preset uppercases that to XAB.TXT, and the case-sensitive replace of X
    // on the name part gives yAB.TXT, so preset rules run between the options around them.
    QCOMPARE(names(ruleRows(u"/x"_s, {u"ab.txt"_s}, read.line->rules)), QStringList{u"yAB.TXT"_s});

    // A preset file written by the window's store is read by its path.
    TestDir dir;
    const std::vector<ListRule> rules = onePreset(u"upper"_s).rules;
    QVERIFY(PresetStore::exportTo(dir.filePath(u"p.json"_s), u"p"_s, rules));
    const CommandLineRead fromFile =
        readCommandLine({u"run"_s, u"--preset"_s, dir.filePath(u"p.json"_s), u"."_s});
    QVERIFY2(fromFile.line, qPrintable(fromFile.error));
    // The exported rules come back equal, field for field, through ListRule's comparison.
    QCOMPARE(fromFile.line->rules, rules);
}

void TestCommandLine::sameNamesAsTheOptionRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<int>("extensionRule");
    QTest::addColumn<QString>("newExtension");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("arguments");

    // Rows that need no new extension or prefix leave those texts empty.
    const auto row = [](const char *name, NameRule rule, ExtensionRule ext, QStringList args,
                        QString newExtension = {}, QString prefix = {}) {
        QTest::newRow(name) << int(rule) << int(ext) << newExtension << prefix << args;
    };
    using N = NameRule;
    using E = ExtensionRule;
    row("upper, upper", N::Upper, E::Upper,
        {u"--case-name"_s, u"upper"_s, u"--case-ext"_s, u"upper"_s});
    // Several rows give the extension case first, so the order of these options must not change
    // the result.
    row("lower, lower", N::Lower, E::Lower,
        {u"--case-ext"_s, u"lower"_s, u"--case-name"_s, u"lower"_s});
    row("first, first", N::Capital, E::Capital,
        {u"--case-name"_s, u"first"_s, u"--case-ext"_s, u"first"_s});
    row("upper, lower", N::Upper, E::Lower,
        {u"--case-name"_s, u"upper"_s, u"--case-ext"_s, u"lower"_s});
    row("first, upper", N::Capital, E::Upper,
        {u"--case-name"_s, u"first"_s, u"--case-ext"_s, u"upper"_s});
    row("number, lower", N::Number, E::Lower, {u"--number"_s, u"--case-ext"_s, u"lower"_s});
    row("number, first", N::Number, E::Capital, {u"--case-ext"_s, u"first"_s, u"--number"_s});
    row("new extension", N::NewExtension, E::Upper, {u"--new-ext"_s, u"jpg"_s}, u"jpg"_s);
    row("new extension with dots", N::NewExtension, E::Lower, {u"--new-ext"_s, u"tar.bz2"_s},
        u"tar.bz2"_s);
    // An empty new extension is accepted and must match the window's result.
    row("new extension empty", N::NewExtension, E::Capital, {u"--new-ext"_s, u""_s}, u""_s);
    row("new extension of kana", N::NewExtension, E::Upper, {u"--new-ext"_s, u"ﾃﾞ{n}"_s},
        u"ﾃﾞ{n}"_s);
    row("prefix, lower", N::Prefix, E::Lower,
        {u"--prefix"_s, u"前_"_s, u"--case-ext"_s, u"lower"_s}, {}, u"前_"_s);
    row("prefix with a dot", N::Prefix, E::Upper,
        {u"--case-ext"_s, u"upper"_s, u"--prefix"_s, u"v1."_s}, {}, u"v1."_s);
    row("drop first, upper", N::DropFirst, E::Upper,
        {u"--case-ext"_s, u"upper"_s, u"--drop-first"_s});
    row("drop first, first", N::DropFirst, E::Capital,
        {u"--case-ext"_s, u"first"_s, u"--drop-first"_s});
}

void TestCommandLine::sameNamesAsTheOptionRules()
{
    QFETCH(int, rule);
    QFETCH(int, extensionRule);
    QFETCH(QString, newExtension);
    QFETCH(QString, prefix);
    QFETCH(QStringList, arguments);

    const CommandLineRead read =
        readCommandLine(QStringList{u"preview"_s} + arguments + QStringList{u"."_s}, noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    const QStringList window =
        names(previewRows(trickyNames, NameRule(rule), ExtensionRule(extensionRule),
                          RuleTexts{newExtension, prefix}));
    const QStringList command = names(ruleRows(u"/x"_s, trickyNames, read.line->rules));
    // The index is reported so that a failure names the file whose two results differ.
    for (qsizetype i = 0; i < trickyNames.size(); ++i)
        QVERIFY2(command[i] == window[i],
                 qPrintable(trickyNames[i] + u": "_s + command[i] + u" instead of "_s + window[i]));
}

void TestCommandLine::noRuleKeepsEveryName()
{
    const CommandLineRead read = readCommandLine({u"preview"_s, u"."_s}, noPreset);
    QVERIFY2(read.line, qPrintable(read.error));
    // With no rule, every tricky name comes back unchanged, including the combining marks and the
    // surrogate pair.
    QCOMPARE(names(ruleRows(u"/x"_s, trickyNames, read.line->rules)), trickyNames);
}

// Runs the tests under a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
