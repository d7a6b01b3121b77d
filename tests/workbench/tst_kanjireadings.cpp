/*
 * Tests KanjiReadings, which gives katakana readings for the kanji words in a text through a MeCab
 * dictionary, leaving kana, Latin letters and blanks as they are. initTestCase loads the installed
 * dictionary into m_installed, which readings and manyThreadsAtOnce then use. Other tests copy the
 * installed dictionary files into a temporary folder, under a Japanese-named path or with one file
 * missing, cut short or emptied. They open that folder with KanjiReadings::open, which fills in a
 * reason when it refuses.
 */
#include "readings/kanjireadings.h"
#include "support/testdir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <thread>
#include <vector>

using namespace torvane;
using namespace Qt::StringLiterals;

class KanjiReadingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readings_data();
    void readings();
    void fromAJapaneseFolder();
    void missingOrDamagedDictionary_data();
    void missingOrDamagedDictionary();
    void manyThreadsAtOnce();

private:
    // Set once by initTestCase. Later tests use it with no null check, because a failure in
    // initTestCase stops the whole test run.
    const KanjiReadings *m_installed = nullptr;
};

// The five files copied to make a dictionary folder; the damage tests leave out or spoil one of
// them.
const QStringList dictionaryFiles{u"dicrc"_s, u"sys.dic"_s, u"unk.dic"_s, u"matrix.bin"_s,
                                  u"char.bin"_s};

void KanjiReadingsTest::initTestCase()
{
    m_installed = installedKanjiReadings();
    QVERIFY2(m_installed, qPrintable(u"no dictionary in "_s + kanjiDictionaryFolder()));
}

void KanjiReadingsTest::readings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    QTest::newRow("words with kanji, kana between")
        << u"東京タワーの写真"_s << u"トウキョウタワーのシャシン"_s;
    QTest::newRow("okurigana, 々, ヶ")
        << u"人々の夏休み 霞ヶ関"_s << u"ヒトビトのナツヤスミ カスミガセキ"_s;
    // What MeCab passes over between words stays as it was.
    QTest::newRow("blanks and Latin kept")
        << u" 日本語  IMG_01 名前　"_s << u" ニホンゴ  IMG_01 ナマエ　"_s;
    QTest::newRow("no kanji: as it is") << u"ガイドブック photo"_s << u"ガイドブック photo"_s;
    // 々 where MeCab cuts it off, and where writing its kanji twice would read worse.
    QTest::newRow("々 read with its kanji") << u"夏休み時々"_s << u"ナツヤスミトキドキ"_s;
    QTest::newRow("々 as the dictionary has it")
        << u"日々の記録 代々木公園"_s << u"ヒビのキロク ヨヨギコウエン"_s;
    // A kanji the dictionary lacks comes back unchanged, not dropped.
    QTest::newRow("a kanji the dictionary lacks") << u"𠮷"_s << u"𠮷"_s;
    QTest::newRow("empty") << QString() << QString();
}

void KanjiReadingsTest::readings()
{
    QFETCH(QString, text);
    QFETCH(QString, read);
    QCOMPARE(m_installed->read(text), read);
}

// Installed under a user's folder with a Japanese name: on Windows MeCab gets the path only as
// UTF-8, which it must widen.
void KanjiReadingsTest::fromAJapaneseFolder()
{
    TestDir dir;
    const QString folder = dir.path() + u"/山田の辞書/ipadic"_s;
    QVERIFY(QDir().mkpath(folder));
    for (const QString &file : dictionaryFiles)
        QVERIFY(
            QFile::copy(QDir(kanjiDictionaryFolder()).filePath(file), QDir(folder).filePath(file)));
    QString problem;
    // open fills problem with the reason it fails, and QVERIFY2 prints it.
    const auto readings = KanjiReadings::open(folder, &problem);
    QVERIFY2(readings, qPrintable(problem));
    QCOMPARE(readings->read(u"学校の写真"_s), u"ガッコウのシャシン"_s);
}

void KanjiReadingsTest::missingOrDamagedDictionary_data()
{
    QTest::addColumn<QString>("damage");
    // Each row names the damage: folder leaves no folder at all, a bare file name leaves that file
    // out, name:cut copies half its bytes, and name:empty leaves it at zero bytes.
    QTest::newRow("no folder") << u"folder"_s;
    QTest::newRow("no dicrc") << u"dicrc"_s;
    QTest::newRow("no sys.dic") << u"sys.dic"_s;
    QTest::newRow("sys.dic cut short") << u"sys.dic:cut"_s;
    QTest::newRow("matrix.bin empty") << u"matrix.bin:empty"_s;
}

// A dictionary that cannot be read is refused with a reason, not read half way.
void KanjiReadingsTest::missingOrDamagedDictionary()
{
    QFETCH(QString, damage);
    TestDir dir;
    const QString folder = dir.path() + u"/ipadic"_s;
    if (damage != u"folder") {
        QVERIFY(QDir().mkpath(folder));
        // section takes the part before any colon, so sys.dic:cut names sys.dic, and a row with no
        // colon names the whole word.
        const QString damaged = damage.section(u':', 0, 0);
        for (const QString &file : dictionaryFiles) {
            const QString from = QDir(kanjiDictionaryFolder()).filePath(file);
            const QString to = QDir(folder).filePath(file);
            if (file != damaged) {
                QVERIFY(QFile::copy(from, to));
                continue;
            }
            if (damage.endsWith(u":cut")) {
                QFile in(from);
                QFile out(to);
                QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
                // Half the source's bytes are written, and the > 0 check makes sure the cut file
                // is not empty.
                QVERIFY(out.write(in.read(in.size() / 2)) > 0);
            } else if (damage.endsWith(u":empty")) {
                QFile out(to);
                // Opening write-only truncates, so the file stays at zero bytes.
                QVERIFY(out.open(QIODevice::WriteOnly));
            }
        }
    }
    QString problem;
    QVERIFY(!KanjiReadings::open(folder, &problem));
    QVERIFY(!problem.isEmpty());
}

// One dictionary read by the preview's threads at the same time gives each what one alone does.
void KanjiReadingsTest::manyThreadsAtOnce()
{
    const QStringList words{u"東京"_s, u"写真"_s, u"旅行"_s, u"学校"_s, u"会議"_s, u"花火"_s};
    QStringList texts;
    // Text i joins words i%6 and i/6%6 with の and appends i. For i = 7 both indexes are 1, giving
    // 写真の写真7.
    for (int i = 0; i < 2000; ++i)
        texts += words.at(i % 6) + u"の"_s + words.at(i / 6 % 6) + QString::number(i);
    QStringList alone;
    for (const QString &text : texts)
        alone += m_installed->read(text);
    // Each of the four threads appends to its own list, so m_installed is the only thing they
    // share.
    std::vector<QStringList> together(4);
    std::vector<std::thread> threads;
    for (QStringList &read : together)
        threads.emplace_back([&] {
            for (const QString &text : texts)
                read += m_installed->read(text);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (const QStringList &read : together)
        QCOMPARE(read, alone);
    // Pins one reading, so the lists must also be right, not merely equal to one another.
    QCOMPARE(alone.at(7), u"シャシンのシャシン7"_s);
}

QTEST_GUILESS_MAIN(KanjiReadingsTest)
#include "tst_kanjireadings.moc"
