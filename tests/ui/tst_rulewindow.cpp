/*
 * Drives the main window through its own controls, found by object name with control<T>, against
 * files in a TestDir: rule lists, hand-typed names, names read from a list, presets, window
 * geometry, name encodings, conversions and tag-based templates. FakeShell stands in for dialogs:
 * it records each message the window shows and hands back prepared answers for file and text
 * prompts. initTestCase pins the language once so the Japanese texts match, and init gives each
 * test private settings and a fresh preset folder before openOn builds a window on that folder.
 * Several tests check the preview, press Command1 to run, then Undo and compare the folder again.
 */
#include "support/captions.h"
#include "support/controls.h"
#include "support/fakeshell.h"
#ifndef Q_OS_WIN
#include "support/mediafiles.h"
#endif
#include "readings/kanjireadings.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"
#include "workbench/presets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace torvane;

// The rule list, names typed by hand or read from a list, presets and the window's growth,
// through the main window's own controls.
class RuleWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void ruleListRunsAndUndoes();
    void invalidExpressionKeepsPreviewAndStopsRun();
    void handEdits();
    void namesFromList_data();
    void namesFromList();
    void presets();
    void damagedPresetIsRefused();
    void windowGrowsAndKeepsItsSize();
    void encodingRepairShowsItsCandidates();
    void awkwardNamesAreMarkedAndMadePortable();
    void widthAndKanaConversions();
    void romajiReadsKanjiOrSaysItCannot();
#ifndef Q_OS_WIN
    void photosNamedByTagsReadMeanwhile();
#endif

private:
    // Returns a shown window whose preset store is the per-test folder, or null when the window is
    // never exposed, which callers check with QVERIFY.
    std::unique_ptr<Mainform> openOn(FakeShell &shell, const TestDir &dir);
    // Adds a rule whose kind is the RuleKind combo index; some callers pass plain numbers, others
    // a ListRuleKind value.
    static void addRule(Mainform &w, int kind);

    // Made anew by init before each test, so presets saved in one test never reach another;
    // presets and damagedPresetIsRefused read it directly through PresetStore.
    std::unique_ptr<TestDir> m_presetFolder;
};

void RuleWindowTest::initTestCase()
{
    pinTestLanguage();
}

void RuleWindowTest::init()
{
    keepSettingsPrivate();
    // Replacing the pointer drops the previous test's folder.
    m_presetFolder = std::make_unique<TestDir>();
}

std::unique_ptr<Mainform> RuleWindowTest::openOn(FakeShell &shell, const TestDir &dir)
{
    auto w = std::make_unique<Mainform>(shell, dir.path());
    w->setPresetStore(PresetStore(m_presetFolder->path()));
    w->show();
    // Clicks and geometry checks need an exposed window, so a window that never shows is handed
    // back as null.
    if (!QTest::qWaitForWindowExposed(w.get()))
        return {};
    return w;
}

void RuleWindowTest::addRule(Mainform &w, int kind)
{
    auto *rules = control<QAction>(w, u"Rules"_s);
    // Rules toggles the panel, so triggering it when already checked would hide the panel instead
    // of showing it.
    if (!rules->isChecked())
        rules->trigger();
    // The kind is chosen before RuleAdd is clicked, so the rule added is of that kind.
    control<QComboBox>(w, u"RuleKind"_s)->setCurrentIndex(kind);
    QTest::mouseClick(control<QPushButton>(w, u"RuleAdd"_s), Qt::LeftButton);
}

void RuleWindowTest::ruleListRunsAndUndoes()
{
    TestDir dir;
    dir.createFile(u"img_10 (1).jpg"_s, "10");
    dir.createFile(u"img_2.jpg"_s, "2");
    dir.createFile(u"写真.jpg"_s, "p");
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    // The names with no rules, kept to compare once every rule is removed.
    const QStringList before = w->preview().newNames();

    // Replace with a captured number, tidy, then a number in natural order after the name.
    addRule(*w, 0);
    // RuleRegex and RuleCaseSensitive are clicked after the text is typed; the find text has a
    // capture group the replacement uses as $1.
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleFind"_s), u"img_(\\d+)"_s);
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleReplacement"_s), u"photo-$1"_s);
    control<QCheckBox>(*w, u"RuleRegex"_s)->click();
    control<QCheckBox>(*w, u"RuleCaseSensitive"_s)->click();
    addRule(*w, 4);
    addRule(*w, 6);
    control<QComboBox>(*w, u"RulePlace"_s)->setCurrentIndex(2);
    control<QComboBox>(*w, u"RuleOrder"_s)->setCurrentIndex(1);
    control<QSpinBox>(*w, u"RuleWidth"_s)->setValue(2);
    // Natural order puts img_2 before img_10, so with width 2 photo-2 gets 01 and photo-10 gets
    // 02, and 写真 comes third with 03.
    const QStringList expected{u"photo-1002.Jpg"_s, u"photo-201.Jpg"_s, u"写真03.Jpg"_s};
    QTRY_COMPARE(w->preview().newNames(), expected);
    // Three rules were added, so the list holds three items.
    QCOMPARE(control<QListWidget>(*w, u"RuleItems"_s)->count(), 3);

    // A rule unticked no longer applies; ticked again it does.
    QListWidgetItem *tidy = control<QListWidget>(*w, u"RuleItems"_s)->item(1);
    tidy->setCheckState(Qt::Unchecked);
    // With the second item unticked the first name keeps its " (1)", while the numbering still
    // applies.
    QTRY_COMPARE(w->preview().newNames().first(), u"photo-10 (1)02.Jpg"_s);
    tidy->setCheckState(Qt::Checked);
    QTRY_COMPARE(w->preview().newNames(), expected);

    // Command1 runs the rename; an empty message list means the window showed nothing.
    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    // The run writes Rename.log beside the renamed files.
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"photo-1002.Jpg"_s, u"photo-201.Jpg"_s,
                                         u"写真03.Jpg"_s}));
    // The file renamed to photo-201.Jpg is the one that held "2", so each name went to the right
    // file.
    QCOMPARE(dir.read(u"photo-201.Jpg"_s), QByteArray("2"));

    control<QAction>(*w, u"Undo"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    // Undo restores every old name and leaves no Rename.log in the folder.
    QCOMPARE(dir.entries(), (QStringList{u"img_10 (1).jpg"_s, u"img_2.jpg"_s, u"写真.jpg"_s}));

    // With every rule removed the window previews as it does without the list.
    auto *items = control<QListWidget>(*w, u"RuleItems"_s);
    // Row 0 is selected and removed until the list is empty, since RuleRemove acts on the current
    // row.
    while (items->count() > 0) {
        items->setCurrentRow(0);
        QTest::mouseClick(control<QPushButton>(*w, u"RuleRemove"_s), Qt::LeftButton);
    }
    QTRY_COMPARE(w->preview().newNames(), before);
}

// Names from a Japanese Windows archive: the repair guesses CP932, each candidate shows what it
// makes of the folder, the one chosen previews, and the run and Undo go by the names' bytes.
void RuleWindowTest::encodingRepairShowsItsCandidates()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, which no name fails to decode from");
#endif
    TestDir dir;
    // These names are given as raw bytes; the expected preview shows what the first candidate
    // makes of them.
    dir.createRawFile("\x8e\xca\x90\x5e.jpg", "photo");
    dir.createRawFile("\x83\x5c\x83\x74\x83\x67.txt", "soft");
    dir.createRawFile("readme.txt", "readme");
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    addRule(*w, int(ListRuleKind::Convert));
    // Sorted before comparing, so the preview's own order does not matter here.
    QTRY_COMPARE(sorted(w->preview().newNames()),
                 (QStringList{u"Readme.Txt"_s, u"ソフト.Txt"_s, u"写真.Jpg"_s}));
    auto *encoding = control<QComboBox>(*w, u"RuleEncoding"_s);
    QVERIFY(encoding->isVisible());
    // The first candidate's text names Shift_JIS, and the candidates at the Cp932 and Latin1
    // indexes are checked for their own texts.
    QVERIFY2(encoding->itemText(0).contains(u"Shift_JIS"_s), qPrintable(encoding->itemText(0)));
    QVERIFY2(encoding->itemText(int(NameEncoding::Cp932)).contains(u"2"_s),
             qPrintable(encoding->itemText(1)));
    QVERIFY2(encoding->itemText(int(NameEncoding::Latin1)).contains(u"ƒ\\ƒtƒg"_s),
             qPrintable(encoding->itemText(int(NameEncoding::Latin1))));

    // Latin-1 reads one name (wrongly) and not the other, which keeps its bytes.
    encoding->setCurrentIndex(int(NameEncoding::Latin1));
    // Choosing a candidate redoes the preview with it; index 0 brings back the first candidate.
    QTRY_VERIFY(w->preview().newNames().contains(u"ƒ\\ƒtƒg.Txt"_s));
    encoding->setCurrentIndex(0);
    QTRY_VERIFY(w->preview().newNames().contains(u"写真.Jpg"_s));

    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(),
             (QStringList{u"Readme.Txt"_s, u"Rename.log"_s, u"ソフト.Txt"_s, u"写真.Jpg"_s}));
    // The content shows the renamed file is the one that held "photo".
    QCOMPARE(dir.read(u"写真.Jpg"_s), QByteArray("photo"));
    control<QAction>(*w, u"Undo"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    // rawEntries compares bytes, so Undo must restore each original byte sequence rather than a
    // re-encoding of the name it read; the list is in byte order.
    QCOMPARE(dir.rawEntries(), (QList<QByteArray>{"readme.txt", "\x83\x5c\x83\x74\x83\x67.txt",
                                                  "\x8e\xca\x90\x5e.jpg"}));
}

// A name Windows would refuse is marked in the file list; the conversion that makes names portable
// repairs it, and the preview no longer warns.
void RuleWindowTest::awkwardNamesAreMarkedAndMadePortable()
{
    // Skips where the file system cannot hold these characters.
    SKIP_UNLESS_NAMES_EXIST_HERE(QStringList{u"a:b?.txt"_s});
    TestDir dir;
    dir.createFile(u"a:b?.txt"_s, "x");
    dir.createFile(u"c.txt"_s, "c");
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    const QAbstractItemModel *files = control<QListView>(*w, u"File1"_s)->model();
    QCOMPARE(files->index(0, 0).data().toString(), u"a:b?.txt"_s);
    // Row 0's tooltip points to the portable conversion and only that row carries a decoration
    // mark; c.txt has none.
    QVERIFY(files->index(0, 0).data(Qt::ToolTipRole).toString().contains(u"使える名前に整える"_s));
    QVERIFY(!files->index(0, 0).data(Qt::DecorationRole).isNull());
    QVERIFY(files->index(1, 0).data(Qt::DecorationRole).isNull());

    addRule(*w, int(ListRuleKind::Convert));
    auto *form = control<QComboBox>(*w, u"RuleForm"_s);
    form->setCurrentIndex(int(ConvertForm::Portable));
    // Picking this form hides the encoding box, which shows for encoding repair.
    QTRY_VERIFY(!control<QComboBox>(*w, u"RuleEncoding"_s)->isVisible());
    // The portable form swaps the colon and question mark for their full-width forms.
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"A：b？.Txt"_s, u"C.Txt"_s}));
    // Converted names no longer carry the mark in the preview.
    QVERIFY(w->preview().data(w->preview().index(0), Qt::DecorationRole).isNull());

    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), (QStringList{u"A：b？.Txt"_s, u"C.Txt"_s, u"Rename.log"_s}));
}

// The conversion chosen in the rule's form box shows in the preview and in the rule's line, and
// the run's names come back with Undo.
void RuleWindowTest::widthAndKanaConversions()
{
    TestDir dir;
    dir.createNamed({u"ｶﾞｲﾄﾞ.txt"_s, u"ＩＭＧ１.txt"_s});
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    addRule(*w, int(ListRuleKind::Convert));
    auto *form = control<QComboBox>(*w, u"RuleForm"_s);
    // Every form in the box has a tooltip.
    for (int i = 0; i < form->count(); ++i)
        QVERIFY(!form->itemData(i, Qt::ToolTipRole).toString().isEmpty());

    form->setCurrentIndex(int(ConvertForm::FullWidthKana));
    QTRY_VERIFY(!control<QComboBox>(*w, u"RuleEncoding"_s)->isVisible());
    // The box's own tooltip and accessible description follow the selected form.
    QCOMPARE(form->toolTip(),
             form->itemData(int(ConvertForm::FullWidthKana), Qt::ToolTipRole).toString());
    QCOMPARE(form->accessibleDescription(), form->toolTip());
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"Ｉｍｇ１.Txt"_s, u"ガイド.Txt"_s}));
    const QListWidget *items = control<QListWidget>(*w, u"RuleItems"_s);
    // The rule's line in RuleItems names the chosen form with the same text as the box item.
    QVERIFY(items->item(0)->text().contains(form->itemText(int(ConvertForm::FullWidthKana))));

    form->setCurrentIndex(int(ConvertForm::HalfWidth));
    // With half-width chosen the full-width letters narrow to Img1 and the half-width kana name
    // stays as it is.
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"Img1.Txt"_s, u"ｶﾞｲﾄﾞ.Txt"_s}));
    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), (QStringList{u"Img1.Txt"_s, u"Rename.log"_s, u"ｶﾞｲﾄﾞ.Txt"_s}));
    control<QAction>(*w, u"Undo"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    // Undo brings back the original names, lowercase extensions included.
    QCOMPARE(dir.entries(), (QStringList{u"ＩＭＧ１.txt"_s, u"ｶﾞｲﾄﾞ.txt"_s}));
}

// With the dictionary, kanji become romaji; without it (tst_rulewindow_nokanji names a folder
// that is not there) they stay and the rule says why.
void RuleWindowTest::romajiReadsKanjiOrSaysItCannot()
{
    TestDir dir;
    dir.createNamed({u"東京の写真.jpg"_s});
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    addRule(*w, int(ListRuleKind::Convert));
    control<QComboBox>(*w, u"RuleForm"_s)->setCurrentIndex(int(ConvertForm::Romaji));
    const QLabel *note = control<QLabel>(*w, u"RuleKanjiNote"_s);
    // Two branches, since the outcome depends on whether the kanji readings are installed.
    if (installedKanjiReadings()) {
        QTRY_COMPARE(w->preview().newNames(), (QStringList{u"toukyounoshashin.Jpg"_s}));
        QVERIFY(!note->isVisible());
    } else {
        // Without readings only the kana converts, so "の" becomes "no" and the kanji stay.
        QTRY_COMPARE(w->preview().newNames(), (QStringList{u"東京no写真.Jpg"_s}));
        QVERIFY(note->isVisible());
        // The note names the dictionary folder with native separators.
        QVERIFY2(note->text().contains(QDir::toNativeSeparators(kanjiDictionaryFolder())),
                 qPrintable(note->text()));
    }
}

void RuleWindowTest::invalidExpressionKeepsPreviewAndStopsRun()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    addRule(*w, 0);
    // Case sensitivity is left off, so "A" matches the "a" in a.txt.
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleFind"_s), u"A"_s);
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleReplacement"_s), u"B"_s);
    QTRY_COMPARE(w->preview().newNames(), QStringList{u"B.Txt"_s});

    control<QCheckBox>(*w, u"RuleRegex"_s)->click();
    // Appending "(" makes the find text "A(", an invalid regular expression.
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleFind"_s), u"("_s);
    auto *problem = control<QLabel>(*w, u"RuleProblem"_s);
    QTRY_VERIFY(problem->isVisibleTo(w.get()));
    QVERIFY2(problem->text().contains(u'1'), qPrintable(problem->text()));
    // The preview keeps the last names it could make while the expression is invalid.
    QCOMPARE(w->preview().newNames(), QStringList{u"B.Txt"_s});
    auto *run = control<QPushButton>(*w, u"Command1"_s);
    QVERIFY(!run->isEnabled());
    // File > Rename is refused with the reason, and nothing is renamed.
    w->renameRun();
    QCOMPARE(shell.messages.size(), 1);
    QCOMPARE(dir.entries(), QStringList{u"a.txt"_s});

    // Backspace removes the "(", so the expression is valid again and the run is enabled.
    QTest::keyClick(control<QLineEdit>(*w, u"RuleFind"_s), Qt::Key_Backspace);
    QTRY_VERIFY(run->isEnabled());
    QVERIFY(!problem->isVisibleTo(w.get()));
}

void RuleWindowTest::handEdits()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    dir.createFile(u"b.txt"_s, "B");
    dir.createFile(u"c.txt"_s, "C");
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    auto *list = control<QListView>(*w, u"List1"_s);
    // Selects a row, opens its editor with F2, sets the text and presses Return, then waits until
    // the editor is destroyed so the next step sees the committed name.
    const auto typeName = [&](int row, const QString &name) {
        list->setCurrentIndex(w->preview().index(row));
        QTest::keyClick(list, Qt::Key_F2);
        auto *editor = list->findChild<QLineEdit *>();
        QVERIFY(editor);
        // Typed keys cannot spell kana: the text goes in as an input method would put it.
        editor->setText(name);
        // QPointer becomes null when the editor is deleted, which is how the wait knows the edit
        // ended.
        const QPointer<QLineEdit> open = editor;
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the name and closes the editor once the key is handled.
        QTRY_VERIFY(open.isNull());
    };

    typeName(1, u"手で.txt"_s);
    // A typed name is kept exactly as typed, without the capitalisation the other rows get.
    QCOMPARE(w->preview().newNames(), (QStringList{u"A.Txt"_s, u"手で.txt"_s, u"C.Txt"_s}));
    QVERIFY(w->preview().rows().at(1).edited);

    // Rules no longer touch it; the others follow them.
    QTest::mouseClick(option(*w, u"Option1", 1), Qt::LeftButton);
    // After the click the rule-made names have lowercase stems, while the typed name is left
    // alone.
    QCOMPARE(w->preview().newNames(), (QStringList{u"a.Txt"_s, u"手で.txt"_s, u"c.Txt"_s}));

    // A typed name that another row takes is marked like any other.
    typeName(2, u"手で.txt"_s);
    // The typed duplicate of row 1's name is marked with a refusing reason.
    QVERIFY(refuses(w->preview().rows().at(2).mark.reason));
    // Emptied, the row is the rules' again.
    typeName(2, QString());
    QCOMPARE(w->preview().rows().at(2).newName, u"c.Txt"_s);
    QVERIFY(!w->preview().rows().at(2).edited);
    QVERIFY(!refuses(w->preview().rows().at(2).mark.reason));

    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    // b.txt's content "B" is found under the typed name.
    QCOMPARE(dir.read(u"手で.txt"_s), QByteArray("B"));
    control<QAction>(*w, u"Undo"_s)->trigger();
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
    // After the run the names typed are gone with the names they were typed for.
    QVERIFY(std::none_of(w->preview().rows().cbegin(), w->preview().rows().cend(),
                         [](const PreviewRow &row) { return row.edited; }));
}

void RuleWindowTest::namesFromList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("problem"); // in the message; empty: none

    // One name a line gives new names to rows in order; the row beyond the list keeps its rule
    // name, C.Txt.
    QTest::newRow("one a line") << QByteArray("x.txt\r\ny.txt\r\n")
                                << QStringList{u"x.txt"_s, u"y.txt"_s, u"C.Txt"_s} << QString();
    // A tab-separated line pairs an old name with a new one, so only c.txt becomes z.txt.
    QTest::newRow("two columns") << QByteArray("c.txt\tz.txt\n")
                                 << QStringList{u"A.Txt"_s, u"B.Txt"_s, u"z.txt"_s} << QString();
    QTest::newRow("unknown name") << QByteArray("c.txt\tz.txt\nq.txt\tw.txt\n")
                                  << QStringList{u"A.Txt"_s, u"B.Txt"_s, u"C.Txt"_s} << u"2 行目"_s;
    QTest::newRow("too many") << QByteArray("1\n2\n3\n4\n")
                              << QStringList{u"A.Txt"_s, u"B.Txt"_s, u"C.Txt"_s} << u"4 行目"_s;
}

void RuleWindowTest::namesFromList()
{
    QFETCH(QByteArray, list);
    QFETCH(QStringList, names);
    QFETCH(QString, problem);
    TestDir dir;
    for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s})
        dir.createFile(name);
    TestDir lists;
    lists.createFile(u"names.txt"_s, list);
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    // The fake open dialog returns this path when NameList asks for a file.
    shell.openFileAnswer = lists.filePath(u"names.txt"_s);
    control<QAction>(*w, u"NameList"_s)->trigger();
    // The preview is compared right after the trigger, with no wait.
    QCOMPARE(w->preview().newNames(), names);
    if (problem.isEmpty()) {
        QCOMPARE(shell.messages, QStringList());
        return;
    }
    QCOMPARE(shell.messages.size(), 1);
    // Exactly one message, holding the line number from the row.
    QVERIFY2(shell.messages.first().contains(problem), qPrintable(shell.messages.first()));
}

void RuleWindowTest::presets()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    addRule(*w, 1);
    // With this rule the text "_x" comes before the name, as the preview shows.
    QTest::keyClicks(control<QLineEdit>(*w, u"RuleText"_s), u"_x"_s);
    QTRY_COMPARE(w->preview().newNames(), QStringList{u"_xA.Txt"_s});

    // textAnswers supplies the name the save prompt receives.
    shell.textAnswers = {u"前に x"_s};
    control<QAction>(*w, u"PresetSave"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    // A fresh PresetStore on the same folder reads what the window saved.
    QCOMPARE(PresetStore(m_presetFolder->path()).names(), QStringList{u"前に x"_s});

    // A new window starts with no rules; the preset loads only when picked.
    w.reset();
    w = openOn(shell, dir);
    QVERIFY(w);
    QCOMPARE(w->preview().newNames(), QStringList{u"A.Txt"_s});
    auto *presets = control<QMenu>(*w, u"Presets"_s);
    // The load menu is filled when Presets is about to show, so the signal is emitted by hand
    // before reading its actions.
    Q_EMIT presets->aboutToShow();
    const QList<QAction *> offered = control<QMenu>(*w, u"PresetLoad"_s)->actions();
    QCOMPARE(offered.size(), 1);
    QCOMPARE(offered.first()->text(), u"前に x"_s);
    offered.first()->trigger();
    QTRY_COMPARE(w->preview().newNames(), QStringList{u"_xA.Txt"_s});

    // Renamed, exported, deleted, imported back.
    shell.textAnswers = {u"改名"_s};
    // Renaming takes the new name from textAnswers.
    w->renamePreset(u"前に x"_s);
    QCOMPARE(PresetStore(m_presetFolder->path()).names(), QStringList{u"改名"_s});
    TestDir out;
    shell.saveFileAnswer = out.filePath(u"r.json"_s);
    control<QAction>(*w, u"PresetExport"_s)->trigger();
    // The export writes to the path the fake save dialog returned.
    QVERIFY(QFile::exists(shell.saveFileAnswer));
    w->deletePreset(u"改名"_s);
    QCOMPARE(PresetStore(m_presetFolder->path()).names(), QStringList());
    QCOMPARE(shell.messages, QStringList());

    w.reset();
    w = openOn(shell, dir);
    QVERIFY(w);
    // The import reads the exported file back through the open dialog's answer, into a window
    // whose store has no presets left.
    shell.openFileAnswer = shell.saveFileAnswer;
    control<QAction>(*w, u"PresetImport"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    QTRY_COMPARE(w->preview().newNames(), QStringList{u"_xA.Txt"_s});
}

void RuleWindowTest::damagedPresetIsRefused()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    PresetStore store(m_presetFolder->path());
    // A default rule is saved so the folder holds exactly one file, under whatever name the store
    // chose.
    QVERIFY(store.save(u"p"_s, {ListRule{}}));
    const QStringList files = QDir(m_presetFolder->path()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    // The file is overwritten with JSON cut off after its first member.
    m_presetFolder->createFile(files.first(), "{\"format\":\"torvane-rule-list\",");
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    w->loadPreset(u"p"_s);
    // Loading shows one message and adds no rules.
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY(control<QListWidget>(*w, u"RuleItems"_s)->count() == 0);
    // Saving under its name leaves the damaged file as it is, and says so.
    shell.textAnswers = {u"p"_s};
    control<QAction>(*w, u"PresetSave"_s)->trigger();
    QCOMPARE(shell.messages.size(), 2);
    // The damaged content is byte for byte unchanged after the refused save.
    QCOMPARE(m_presetFolder->read(files.first()), QByteArray("{\"format\":\"torvane-rule-list\","));
}

void RuleWindowTest::windowGrowsAndKeepsItsSize()
{
    TestDir dir;
    const QString longName = u"a name far too long to be shown whole in the list.txt"_s;
    dir.createFile(longName);
    FakeShell shell;
    auto w = openOn(shell, dir);
    QVERIFY(w);
    auto *files = control<QListView>(*w, u"File1"_s);
    auto *preview = control<QListView>(*w, u"List1"_s);
    auto *run = control<QPushButton>(*w, u"Command1"_s);
    const QRect fileList = files->geometry();
    const QRect previewList = preview->geometry();
    const QRect runButton = run->geometry();
    const QSize first = w->size();
    // The file list's tooltip holds the whole long name.
    QVERIFY(files->model()->data(files->model()->index(0, 0), Qt::ToolTipRole).toString() ==
            longName);

    // 300 wider and 200 taller: the preview takes both, the file list only the height and keeps
    // its x, and the run button keeps its geometry.
    w->resize(first + QSize(300, 200));
    QTRY_COMPARE(preview->width(), previewList.width() + 300);
    QCOMPARE(preview->height(), previewList.height() + 200);
    QCOMPARE(files->height(), fileList.height() + 200);
    QCOMPARE(files->x(), fileList.x());
    QCOMPARE(run->geometry(), runButton);

    // The rule list takes room at the right; the preview keeps the rest.
    control<QAction>(*w, u"Rules"_s)->trigger();
    auto *panel = control<QWidget>(*w, u"RulePanel"_s);
    QTRY_VERIFY(panel->isVisible());
    // The panel sits to the right of the preview and inside the central widget.
    QVERIFY(panel->geometry().left() > preview->geometry().right());
    QVERIFY(panel->geometry().right() < w->centralWidget()->width());
    // An empty result from cutCaptions means no caption is cut short at this size.
    QVERIFY(cutCaptions(w.get()).isEmpty());

    const QSize grown = w->size();
    w->close();
    w.reset();
    w = openOn(shell, dir);
    QVERIFY(w);
    // Size and the Rules state come back in a new window opened in the same test.
    QCOMPARE(w->size(), grown);
    QVERIFY(control<QAction>(*w, u"Rules"_s)->isChecked());
    QVERIFY(control<QWidget>(*w, u"RulePanel"_s)->isVisible());
}

#ifndef Q_OS_WIN
// The window reads the tags while it goes on: rows not read yet are marked, then take their names
// as the tags come; a run started meanwhile waits for them. A file without the value stays.
void RuleWindowTest::photosNamedByTagsReadMeanwhile()
{
    TestDir dir;
    const QString at = dir.path() + u'/';
    // writePhoto returns an error text, and the test is skipped when it is not empty.
    if (const QString error = writePhoto(
            at + u"a.jpg"_s, {u"-DateTimeOriginal=2024:05:01 10:20:30"_s, u"-Make=Canon"_s});
        !error.isEmpty())
        QSKIP(qPrintable(error));
    QStringList expected{u"notes.txt"_s, u"Rename.log"_s};
    for (int i = 0; i < 300; ++i) {
        // Three digits, zero-padded: 7 becomes 007, so the expected names sort like the files.
        const QString number = u"%1"_s.arg(i, 3, 10, QChar(u'0'));
        QVERIFY(QFile::copy(at + u"a.jpg"_s, at + u"IMG_"_s + number + u".jpg"_s));
        // Expected name: the date taken as yyyyMMdd, the Make tag, then the capitalised old name.
        expected.append(u"20240501_Canon_Img_"_s + number + u".Jpg"_s);
    }
    QVERIFY(QFile::remove(at + u"a.jpg"_s));
    // notes.txt has no tags, so it keeps its name through the run.
    dir.createFile(u"notes.txt"_s, "n");
    expected.sort();

    // One pass waits for every tag before running, the other runs at once; both must reach the
    // same folder.
    for (const bool waitForThePreview : {true, false}) {
        FakeShell shell;
        auto w = openOn(shell, dir);
        QVERIFY(w);
        addRule(*w, int(ListRuleKind::Template));
        QTest::keyClicks(control<QLineEdit>(*w, u"RuleText"_s),
                         u"{taken:yyyyMMdd}_{make}_{name}"_s);
        if (waitForThePreview) {
            QTRY_VERIFY(w->preview().newNames().contains(u"20240501_Canon_Img_299.Jpg"_s));
            QTRY_VERIFY(!w->statusText().contains(u"タグを読んでいます"_s));
            const QStringList names = w->preview().newNames();
            // The notes row still gets a preview name but is marked NoValue, and the expected
            // folder keeps it as notes.txt.
            const auto lacking = std::find_if(names.begin(), names.end(), [](const QString &name) {
                return name.endsWith(u"_Notes.Txt"_s);
            });
            QVERIFY(lacking != names.end());
            QCOMPARE(w->preview().rows().at(lacking - names.begin()).mark.reason,
                     Conflict::NoValue);
        }
        // Started at once, the run waits for the tags.
        QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
        // Compared straight after the click, so the run must already have waited for all 300 tag
        // reads.
        QCOMPARE(dir.entries(), expected);
        control<QAction>(*w, u"Undo"_s)->trigger();
        // Undo restores the IMG_ names for the next pass.
        QVERIFY(dir.entries().contains(u"IMG_000.jpg"_s));
    }
}
#endif

QTEST_MAIN(RuleWindowTest)
#include "tst_rulewindow.moc"
