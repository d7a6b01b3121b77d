/*
 * Checks that the language picked from a locale reaches the windows, the messages and the help
 * page. Each data row pairs a locale with whether English is expected. When a translation comes
 * back, it is installed before the windows are made, and the buttons, a message and the help file
 * name are then compared with the English or Japanese text.
 */
#include "support/controls.h"
#include "support/fakeshell.h"
#include "ui/htmlform.h"
#include "ui/language.h"
#include "ui/mainform.h"
#include "ui/messages.h"

#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace torvane;

class LanguageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenByLocale_data();
    void chosenByLocale();
};

void LanguageTest::chosenByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("english");
    QTest::newRow("Japanese, Japan") << u"ja_JP"_s << false;
    QTest::newRow("Japanese") << u"ja"_s << false;
    QTest::newRow("English") << u"en_US"_s << true;
    QTest::newRow("German") << u"de_DE"_s << true;
    QTest::newRow("no language (C)") << u"C"_s << true;
}

// The windows, their messages and the help page follow the language chosen.
void LanguageTest::chosenByLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, english);
    const auto translation = translationFor(QLocale(locale));
    // A translation is expected exactly when English is: Japanese locales get none, since the
    // untranslated texts are Japanese, while every other locale, even C, gets one.
    QCOMPARE(bool(translation), english);
    if (translation)
        QVERIFY(QCoreApplication::installTranslator(translation.get()));

    FakeShell shell;
    Mainform w(shell);
    Htmlform html(shell);
    QCOMPARE(control<QPushButton>(w, u"Command1"_s)->text(), english ? u"Run"_s : u"実行"_s);
    QCOMPARE(control<QPushButton>(html, u"Command2"_s)->text(), english ? u"Exit"_s : u"終了"_s);
    QCOMPARE(Messages::noRenameLog(),
             english ? u"There is no rename log."_s : u"renamelog がありません。"_s);
    control<QAction>(w, u"Help"_s)->trigger();
    // The help action's document is recorded by the fake shell, so its file name can be compared.
    QCOMPARE(shell.documents,
             QStringList{english ? u"TorvaneHelp-en.HTM"_s : u"TorvaneHelp.HTM"_s});
}

QTEST_MAIN(LanguageTest)
#include "tst_language.moc"
