#include "platform/textcodec.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/undo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

const QString sjisLocale = u"ja_JP.SJIS"_s;

// Makes the ja_JP.SJIS locale in `folder`; tells why it cannot, or gives empty text.
QString makeSjisLocale(const QString &folder)
{
    const QString localedef = QStandardPaths::findExecutable(u"localedef"_s);
    if (localedef.isEmpty())
        return u"no localedef to make a %1 locale with"_s.arg(sjisLocale);
    QProcess make;
    // -c: write the locale even though localedef warns that the charmap is not ASCII-compatible
    // (0x5C is the yen sign).
    make.start(localedef,
               {u"-c"_s, u"-f"_s, u"SHIFT_JIS"_s, u"-i"_s, u"ja_JP"_s, folder + u'/' + sjisLocale});
    if (!make.waitForFinished(60000))
        return u"localedef did not finish: %1"_s.arg(make.errorString());
    // Warnings give exit code 1 with the locale made; its files tell.
    if (!QFileInfo::exists(folder + u'/' + sjisLocale + u"/LC_CTYPE"_s))
        return u"localedef could not make %1 (the Debian package locales has its sources): %2"_s
            .arg(sjisLocale, QString::fromLocal8Bit(make.readAllStandardError()).trimmed());
    return {};
}

// Text as a CP932 log holds it; empty when it has no CP932 form.
QByteArray cp932(const QString &text)
{
    const auto codec = TextCodec::forName("CP932");
    return codec ? codec->encode(text).value_or(QByteArray()) : QByteArray();
}

} // namespace

// Under a Shift_JIS locale rename logs are CP932, which writes some characters as bytes that
// read back as others (〜 as ～). A name that does not come back from the log as itself is
// never logged, so Undo and link repair never take a former name other than the real one.
class SjisLocaleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void logsAreCp932AndNamesUtf8();
    void oneWayNamesAreNeverLogged_data();
    void oneWayNamesAreNeverLogged();

private:
    // Runs the helper in the Shift_JIS locale and gives what it printed.
    void inSjisLocale(const QStringList &args, QJsonObject &out);

    QTemporaryDir m_locales; // made once per run
};

void SjisLocaleTest::initTestCase()
{
    QVERIFY(m_locales.isValid());
    REQUIRE_PRIVILEGE(makeSjisLocale(m_locales.path()));
}

void SjisLocaleTest::inSjisLocale(const QStringList &args, QJsonObject &out)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"LOCPATH"_s, m_locales.path());
    env.insert(u"LC_ALL"_s, sjisLocale);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(LOCALELOG_PATH), args);
    QVERIFY2(child.waitForFinished(30000), qPrintable(child.errorString()));
    const QByteArray printed = child.readAllStandardOutput();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAllStandardError().constData());
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(printed, &error);
    QVERIFY2(json.isObject(), qPrintable(error.errorString()));
    out = json.object();
}

void SjisLocaleTest::logsAreCp932AndNamesUtf8()
{
    QJsonObject codec;
    inSjisLocale({u"codec"_s}, codec);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(codec[u"codec"_s].toString() == u"CP932"_s,
             qPrintable(u"the child's codec was %1 under LC_CTYPE %2"_s.arg(
                 codec[u"codec"_s].toString(), codec[u"ctype"_s].toString())));

    TestDir dir;
    dir.createFile(u"写真.jpg"_s, "写真.jpg");
    QJsonObject run;
    inSjisLocale({u"run"_s, dir.path(), u"x"_s}, run);
    if (QTest::currentTestFailed())
        return;
    // The name on disk is UTF-8, the log CP932 (写 is 8E CA, 真 90 5E).
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"x写真.jpg"_s}));
    const QByteArray folder = cp932(dir.path());
    QCOMPARE(dir.read(u"Rename.log"_s),
             QByteArray("[renames]\r\n" + folder + "/x\x8e\xca\x90^.jpg=" + folder +
                        "/\x8e\xca\x90^.jpg\r\n"));
}

void SjisLocaleTest::oneWayNamesAreNeverLogged_data()
{
    QTest::addColumn<QString>("folder"); // where the files lie, under the temporary folder
    QTest::addColumn<QString>("prefix"); // each new name is the prefix and the former name
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("renamed"); // the others are refused

    // CP932 writes each as the bytes of another character.
    const QStringList oneWay = {u"〜"_s, u"‖"_s, u"−"_s, u"¢"_s, u"£"_s, u"¬"_s, u"—"_s};
    for (const QString &c : oneWay) {
        QTest::addRow("U+%04X in a former name", c.front().unicode())
            << QString() << u"x"_s << QStringList{u"旅行"_s + c + u"2023.jpg"_s, u"写真.jpg"_s}
            << QStringList{u"写真.jpg"_s};
    }
    QTest::newRow("in the new name")
        << QString() << u"〜"_s << QStringList{u"旅行.jpg"_s, u"写真.jpg"_s} << QStringList{};
    QTest::newRow("in the folder")
        << u"旅〜"_s << u"x"_s << QStringList{u"写真.jpg"_s} << QStringList{};
    // ～ is what 〜 would read back as; it goes both ways and is logged.
    QTest::newRow("fullwidth tilde")
        << QString() << u"x"_s << QStringList{u"旅行～2023.jpg"_s, u"写真.jpg"_s}
        << QStringList{u"旅行～2023.jpg"_s, u"写真.jpg"_s};
    QTest::newRow("both spellings")
        << QString() << u"x"_s
        << QStringList{u"旅行〜2023.jpg"_s, u"旅行～2023.jpg"_s, u"写真.jpg"_s}
        << QStringList{u"旅行～2023.jpg"_s, u"写真.jpg"_s};
}

void SjisLocaleTest::oneWayNamesAreNeverLogged()
{
    QFETCH(QString, folder);
    QFETCH(QString, prefix);
    QFETCH(QStringList, files);
    QFETCH(QStringList, renamed);

    TestDir dir;
    const QString path = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    const QString sub = folder.isEmpty() ? QString() : folder + u'/';
    for (const QString &name : files)
        dir.createFile(sub + name, name.toUtf8());
    QStringList afterRun;
    for (const QString &name : files)
        afterRun.append(renamed.contains(name) ? prefix + name : name);
    if (!renamed.isEmpty())
        afterRun.append(u"Rename.log"_s);

    QJsonObject run;
    inSjisLocale({u"run"_s, path, prefix}, run);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(sorted(run[u"renamed"_s].toVariant().toStringList()), sorted(renamed));
    QVERIFY(!run[u"stopped"_s].toBool());
    const QJsonObject failures = run[u"failures"_s].toObject();
    QCOMPARE(failures.size(), files.size() - renamed.size());
    for (const QString &name : files) {
        if (!renamed.contains(name))
            QCOMPARE(failures[name].toInt(), EILSEQ);
    }
    QCOMPARE(entriesOf(path), sorted(afterRun));
    for (const QString &name : files) {
        const QString now = renamed.contains(name) ? prefix + name : name;
        QCOMPARE(dir.read(sub + now), name.toUtf8());
    }

    if (!renamed.isEmpty()) {
        QByteArrayList expected;
        for (const QString &name : renamed)
            expected.append(cp932(path + u'/' + prefix + name) + '=' + cp932(path + u'/' + name));
        QByteArrayList lines = dir.read(sub + u"Rename.log"_s).split('\n');
        QCOMPARE(lines.takeFirst(), "[renames]\r");
        QCOMPARE(lines.takeLast(), QByteArray());
        for (QByteArray &line : lines)
            line.chop(1); // the \r
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(lines, expected);
    }

    // Link repair pairs each renamed file with its real former name, and nothing else.
    QJsonObject pairs;
    inSjisLocale({u"pairs"_s, path}, pairs);
    if (QTest::currentTestFailed())
        return;
    QJsonObject expectedPairs;
    for (const QString &name : renamed)
        expectedPairs.insert(path + u'/' + prefix + name, name);
    QCOMPARE(pairs[u"pairs"_s].toObject(), expectedPairs);

    QJsonObject undo;
    inSjisLocale({u"undo"_s, path}, undo);
    if (QTest::currentTestFailed())
        return;
    if (renamed.isEmpty()) {
        QCOMPARE(undo[u"status"_s].toInt(), int(UndoResult::NoLog));
    } else {
        QCOMPARE(undo[u"status"_s].toInt(), int(UndoResult::Done));
        QCOMPARE(sorted(undo[u"restored"_s].toVariant().toStringList()), sorted(renamed));
        QCOMPARE(undo[u"left"_s].toArray(), QJsonArray());
        QVERIFY(undo[u"logDeleted"_s].toBool());
    }
    // Every file is back under its own name; none took the spelling the log reads back.
    QCOMPARE(entriesOf(path), sorted(files));
    for (const QString &name : files)
        QCOMPARE(dir.read(sub + name), name.toUtf8());
}

QTEST_GUILESS_MAIN(SjisLocaleTest)
#include "tst_sjislocale.moc"
