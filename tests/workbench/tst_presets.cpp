/*
 * Checks PresetStore, which keeps named rule lists as files in a folder, and presetFromJson, which
 * reads one list from a JSON document. everyKind builds one rule of each kind with non-default
 * fields, so a save-then-load round trip compares every field. The tests cover saving and loading
 * under any name, and the Damaged status with its problem text for bad documents. They also check
 * that a stored file which is damaged or written by a newer version is never replaced or renamed,
 * and they run rename, remove, export and import.
 */
#include "support/testdir.h"
#include "workbench/presets.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// One rule of each kind, every field away from its default.
std::vector<ListRule> everyKind()
{
    // Rule 0 keeps the default kind and changes its other fields. Each later rule sets its kind
    // first.
    std::vector<ListRule> rules(10);
    rules[0].part = RulePart::Whole;
    rules[0].enabled = false;
    rules[0].find = u"(\\d+)"_s;
    rules[0].replacement = u"$1-写真"_s;
    rules[0].regex = true;
    rules[0].caseSensitive = false;
    rules[0].firstOnly = true;
    rules[1].kind = ListRuleKind::Insert;
    rules[1].text = u"「x」"_s;
    rules[1].position = 3;
    rules[1].fromEnd = true;
    rules[2].kind = ListRuleKind::Remove;
    rules[2].part = RulePart::Extension;
    rules[2].position = 1;
    rules[2].count = 2;
    rules[3].kind = ListRuleKind::Case;
    rules[3].style = CaseStyle::Title;
    rules[4].kind = ListRuleKind::Tidy;
    rules[5].kind = ListRuleKind::Template;
    rules[5].text = u"{folder}-{modified:yyyy}-{n}"_s;
    rules[6].kind = ListRuleKind::Number;
    // A negative start is stored as it stands.
    rules[6].start = -3;
    rules[6].step = 10;
    rules[6].width = 7;
    rules[6].place = NumberPlace::Token;
    rules[6].order = NumberOrder::Natural;
    rules[7].kind = ListRuleKind::Convert;
    rules[7].part = RulePart::Whole;
    // Three Convert rules: one with a part and an encoding, two with different forms.
    rules[7].encoding = NameEncoding::EucJp;
    rules[8].kind = ListRuleKind::Convert;
    rules[8].form = ConvertForm::Ascii;
    rules[9].kind = ListRuleKind::Convert;
    rules[9].form = ConvertForm::Romaji;
    return rules;
}

// The one file in the folder.
QString onlyFile(const TestDir &dir)
{
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // Empty when the folder holds no file or more than one, which the caller's isEmpty check turns
    // into a failure.
    return files.size() == 1 ? dir.filePath(files.first()) : QString();
}

} // namespace

class PresetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keptAndLoaded();
    void damagedDocuments_data();
    void damagedDocuments();
    void damagedOrNewerFileIsNeverWrittenOver_data();
    void damagedOrNewerFileIsNeverWrittenOver();
    void renamedRemovedExportedImported();
};

void PresetsTest::keptAndLoaded()
{
    TestDir dir;
    // The test does not create the "presets" folder, yet the save below succeeds.
    PresetStore store(dir.filePath(u"presets"_s));
    QCOMPARE(store.names(), QStringList());
    // Loading a name never saved gives Missing, not Damaged.
    QCOMPARE(store.load(u"x"_s).status, PresetRead::Status::Missing);
    // Any name: one no file system takes as a file name, Japanese, two alike but for case.
    const QStringList names{u"a/b:c?"_s, u"写真の整理"_s, u"Photos"_s, u"photos"_s};
    for (const QString &name : names)
        QVERIFY(store.save(name, everyKind()).ok());
    // Four names, four entries: "Photos" and "photos" are stored apart.
    QCOMPARE(QStringList(store.names()).size(), 4);
    for (const QString &name : names) {
        QVERIFY(store.names().contains(name));
        const PresetRead read = store.load(name);
        QVERIFY(read.ok());
        QCOMPARE(read.name, name);
        QVERIFY(read.rules == everyKind());
    }
    // Saved again under its name: replaced.
    QVERIFY(store.save(u"Photos"_s, {}).ok());
    // Saving an empty list gives back no rules.
    QVERIFY(store.load(u"Photos"_s).rules.empty());
}

void PresetsTest::damagedDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("problem"); // a piece of what the reader says
    // A JSON parse error is reported with the byte it happened at.
    QTest::newRow("not JSON") << QByteArray("{\"format\": ") << u"at byte"_s;
    QTest::newRow("another format")
        << QByteArray(R"({"format":"other","version":1,"name":"a","rules":[]})")
        << u"not a rule list"_s;
    QTest::newRow("no version") << QByteArray(
                                       R"({"format":"torvane-rule-list","name":"a","rules":[]})")
                                << u"no version"_s;
    QTest::newRow("rules not a list")
        << QByteArray(R"({"format":"torvane-rule-list","version":1,"name":"a","rules":{}})")
        << u"no name or no rules"_s;
    // Rule numbers in the problem text count from 1, and the field at fault is named.
    QTest::newRow("unknown kind") << QByteArray(R"({"format":"torvane-rule-list","version":1,
        "name":"a","rules":[{"kind":"tidy"},{"kind":"shuffle"}]})")
                                  << u"rule 2: \"kind\""_s;
    // A number given as a string is refused, not converted.
    QTest::newRow("field of the wrong type") << QByteArray(R"({"format":"torvane-rule-list",
        "version":1,"name":"a","rules":[{"kind":"insert","position":"3"}]})")
                                             << u"rule 1: \"position\""_s;
    // A width of 0 is out of range.
    QTest::newRow("width out of range") << QByteArray(R"({"format":"torvane-rule-list",
        "version":1,"name":"a","rules":[{"kind":"number","width":0}]})")
                                        << u"rule 1: \"width\""_s;
    QTest::newRow("unknown encoding") << QByteArray(R"({"format":"torvane-rule-list",
        "version":1,"name":"a","rules":[{"kind":"convert","from":"ebcdic"}]})")
                                      << u"rule 1: \"from\""_s;
    // A rule without a kind is reported with its own message.
    QTest::newRow("rule without kind") << QByteArray(R"({"format":"torvane-rule-list",
        "version":1,"name":"a","rules":[{"text":"x"}]})")
                                       << u"rule 1: a rule has no \"kind\""_s;
}

void PresetsTest::damagedDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, problem);
    const PresetRead read = presetFromJson(json);
    QCOMPARE(read.status, PresetRead::Status::Damaged);
    QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    // A damaged document yields no rules at all, not the ones that read well.
    QVERIFY(read.rules.empty());
}

void PresetsTest::damagedOrNewerFileIsNeverWrittenOver_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("listed");
    // A document cut off in its middle.
    QTest::newRow("damaged") << QByteArray("{\"format\": \"torvane-rule-l")
                             << int(PresetRead::Status::Damaged) << false;
    // Version 2 with an unknown kind reads as Newer, not Damaged. Its name is still listed, while
    // a damaged file's name is not.
    QTest::newRow("newer") << QByteArray(R"({"format":"torvane-rule-list","version":2,
        "name":"kept","rules":[{"kind":"sparkle"}]})")
                           << int(PresetRead::Status::Newer) << true;
}

void PresetsTest::damagedOrNewerFileIsNeverWrittenOver()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, status);
    QFETCH(bool, listed);
    TestDir dir;
    PresetStore store(dir.path());
    QVERIFY(store.save(u"kept"_s, everyKind()).ok());
    const QString file = onlyFile(dir);
    QVERIFY(!file.isEmpty());
    // Writes the contents over the stored file under its same file name.
    dir.createFile(QFileInfo(file).fileName(), contents);

    QCOMPARE(int(store.load(u"kept"_s).status), status);
    QCOMPARE(store.names().contains(u"kept"_s), listed);
    // Saving over the file is refused with EEXIST, and renaming it with EINVAL.
    QCOMPARE(store.save(u"kept"_s, {}).code, EEXIST);
    QCOMPARE(store.rename(u"kept"_s, u"other"_s).code, EINVAL);
    QCOMPARE(dir.read(QFileInfo(file).fileName()), contents);
    // Hidden files are counted too, so a leftover hidden file beside the stored one would show.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void PresetsTest::renamedRemovedExportedImported()
{
    TestDir dir;
    PresetStore store(dir.filePath(u"presets"_s));
    QVERIFY(store.save(u"a"_s, everyKind()).ok());
    QVERIFY(store.save(u"b"_s, {}).ok());
    // Renaming onto a name in use gives EEXIST, and renaming a name never saved gives ENOENT.
    QCOMPARE(store.rename(u"a"_s, u"b"_s).code, EEXIST);
    QCOMPARE(store.rename(u"missing"_s, u"c"_s).code, ENOENT);
    QVERIFY(store.rename(u"a"_s, u"写真"_s).ok());
    QCOMPARE(store.names(), (QStringList{u"b"_s, u"写真"_s}));
    // The rules move with the new name unchanged.
    QVERIFY(store.load(u"写真"_s).rules == everyKind());
    QVERIFY(store.remove(u"b"_s).ok());
    QCOMPARE(store.names(), QStringList{u"写真"_s});

    const QString exported = dir.filePath(u"mine.json"_s);
    // Export and import are static: they work on any path, outside the store's folder.
    QVERIFY(PresetStore::exportTo(exported, u"写真"_s, everyKind()).ok());
    const PresetRead imported = PresetStore::importFrom(exported);
    QVERIFY(imported.ok());
    QCOMPARE(imported.name, u"写真"_s);
    QVERIFY(imported.rules == everyKind());
    // The file says what it is and which version wrote it.
    const QJsonObject top = QJsonDocument::fromJson(dir.read(u"mine.json"_s)).object();
    QCOMPARE(top.value(u"format"_s).toString(), u"torvane-rule-list"_s);
    QCOMPARE(top.value(u"version"_s).toInt(), 1);
    // Importing from a path with no file gives Missing.
    QCOMPARE(PresetStore::importFrom(dir.filePath(u"none.json"_s)).status,
             PresetRead::Status::Missing);
}

QTEST_GUILESS_MAIN(PresetsTest)
#include "tst_presets.moc"
