/*
 * Tests readMediaTags, which reads a photo's time, camera and lens and a song's title, artist,
 * album, track, disc and year, only for the kinds named in a MediaKinds mask. Stored seed files
 * are read under a Japanese path on every platform. Off Windows, writePhoto and writeMusic tag
 * fresh files, and a test is skipped when either reports an error. A corpus of damaged files must
 * give no value within a time limit.
 */
#include "mediatags/mediatags.h"
#include "support/testdir.h"
#ifndef Q_OS_WIN
#include "support/mediafiles.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

class MediaTagsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storedFilesUnderAJapanesePath();
#ifndef Q_OS_WIN
    void photoTags_data();
    void photoTags();
    void musicTags_data();
    void musicTags();
    void onlyTheKindsAsked();
#endif
    void damagedFilesGiveNoValue();
};

// Files tagged once and kept beside the fuzz seeds, read where their names and folder are
// Japanese: on Windows the paths reach both libraries only as wide ones.
void MediaTagsTest::storedFilesUnderAJapanesePath()
{
    TestDir dir;
    const QString folder = dir.path() + u"/写真と音楽"_s;
    QVERIFY(QDir().mkpath(folder));
    const QDir seeds(QStringLiteral(MEDIA_SEEDS));
    for (const auto &[seed, name] :
         std::initializer_list<std::pair<QString, QString>>{{u"photo.jpg"_s, u"夏の写真.jpg"_s},
                                                            {u"song.flac"_s, u"曲.flac"_s},
                                                            {u"song.mp3"_s, u"夜の曲.mp3"_s}})
        QVERIFY(QFile::copy(seeds.filePath(seed), folder + u'/' + name));
    // Both kinds are asked for each file, so a request for music must not spoil a photo's reading,
    // nor the reverse.
    const MediaKinds both = MediaKind::Photo | MediaKind::Music;

    const MediaTags photo = readMediaTags(folder + u"/夏の写真.jpg"_s, both);
    // The stored photo's time carries a quarter second and an offset of nine hours, given in
    // seconds as 9 * 3600.
    QCOMPARE(photo.taken,
             QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 250), Qt::OffsetFromUTC, 9 * 3600));
    QCOMPARE(photo.camera(), u"Canon EOS R6"_s);
    QCOMPARE(photo.lens, u"RF24-105mm F4 L IS USM"_s);

    const MediaTags flac = readMediaTags(folder + u"/曲.flac"_s, both);
    QCOMPARE((QStringList{flac.title, flac.artist, flac.album}),
             (QStringList{u"Blue Moon"_s, u"AC/DC"_s, u"X"_s}));
    QCOMPARE((QList<int>{flac.track, flac.disc, flac.year}), (QList<int>{3, 2, 1999}));

    const MediaTags mp3 = readMediaTags(folder + u"/夜の曲.mp3"_s, both);
    QCOMPARE((QStringList{mp3.title, mp3.artist, mp3.album}),
             (QStringList{u"夜に駆ける"_s, u"YOASOBI"_s, u"THE BOOK"_s}));
    // No disc number is compared for the mp3.
    QCOMPARE((QList<int>{mp3.track, mp3.year}), (QList<int>{7, 2021}));
}

#ifndef Q_OS_WIN
void MediaTagsTest::photoTags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QDateTime>("taken");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("lens");
    const QDate day(2024, 5, 1);
    // SubSecTimeOriginal 25 reads as 250 ms: its digits are a fraction of a second, not a count of
    // milliseconds.
    QTest::newRow("jpeg with sub-seconds and offset")
        << u"写真.jpg"_s
        << QStringList{u"-DateTimeOriginal=2024:05:01 10:20:30"_s,
                       u"-SubSecTimeOriginal=25"_s,
                       u"-OffsetTimeOriginal=+09:00"_s,
                       u"-Make=Canon"_s,
                       u"-Model=Canon EOS R6"_s,
                       u"-LensModel=RF24-105mm F4 L IS USM"_s}
        << QDateTime(day, QTime(10, 20, 30, 250), Qt::OffsetFromUTC, 9 * 3600) << u"Canon EOS R6"_s
        << u"RF24-105mm F4 L IS USM"_s;
    // A camera that names no offset: the clock's time as local time.
    QTest::newRow("png without offset")
        << u"scan.png"_s
        << QStringList{u"-DateTimeOriginal=2023:12:31 23:59:59"_s, u"-Make=NIKON CORPORATION"_s,
                       u"-Model=NIKON D750"_s}
        << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << u"NIKON D750"_s << QString();
    // Cameras with no clock set write zeros: no date, so the file's own time serves.
    QTest::newRow("date of zeros")
        << u"c.jpg"_s << QStringList{u"-DateTimeOriginal#=0000:00:00 00:00:00"_s} << QDateTime()
        << QString() << QString();
    // With a make but no model, camera() gives the make.
    QTest::newRow("make only, no date") << u"a.JPG"_s << QStringList{u"-Make=FUJIFILM"_s}
                                        << QDateTime() << u"FUJIFILM"_s << QString();
    QTest::newRow("no tags at all")
        << u"b.jpg"_s << QStringList() << QDateTime() << QString() << QString();
}

void MediaTagsTest::photoTags()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    QFETCH(QDateTime, taken);
    QFETCH(QString, camera);
    QFETCH(QString, lens);
    TestDir dir;
    const QString path = dir.path() + u'/' + name;
    // writePhoto returns a message when it cannot tag the file, and the row is then skipped rather
    // than failed.
    if (const QString error = writePhoto(path, tags); !error.isEmpty())
        QSKIP(qPrintable(error));
    const MediaTags read = readMediaTags(path, MediaKind::Photo);
    QCOMPARE(read.taken, taken);
    // QDateTime equality compares instants only, so the offset is checked on its own to catch a
    // right instant shown in the wrong zone.
    if (taken.isValid())
        QCOMPARE(read.taken.offsetFromUtc(), taken.offsetFromUtc());
    QCOMPARE(read.camera(), camera);
    QCOMPARE(read.lens, lens);
}

void MediaTagsTest::musicTags_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("texts");  // title, artist, album
    QTest::addColumn<QList<int>>("numbers"); // track, disc, year
    // A number written as n/total and a full date come down to n and the year: 3/12 gives 3, 2/2
    // gives 2, 1999-04-01 gives 1999.
    QTest::newRow("flac") << u"song.flac"_s
                          << QStringList{u"--tag=TITLE=Blue Moon"_s, u"--tag=ARTIST=AC/DC"_s,
                                         u"--tag=ALBUM=Live"_s,      u"--tag=TRACKNUMBER=3/12"_s,
                                         u"--tag=DISCNUMBER=2/2"_s,  u"--tag=DATE=1999-04-01"_s}
                          << QStringList{u"Blue Moon"_s, u"AC/DC"_s, u"Live"_s}
                          << QList<int>{3, 2, 1999};
    // The Japanese texts must come back unchanged from the mp3, and --TPOS 1/2 gives disc 1.
    QTest::newRow("mp3 in Japanese")
        << u"曲.mp3"_s
        << QStringList{u"-t"_s, u"夜に駆ける"_s, u"-a"_s, u"YOASOBI"_s, u"-A"_s,     u"THE BOOK"_s,
                       u"-T"_s, u"7/12"_s,       u"-y"_s, u"2021"_s,    u"--TPOS"_s, u"1/2"_s}
        << QStringList{u"夜に駆ける"_s, u"YOASOBI"_s, u"THE BOOK"_s} << QList<int>{7, 1, 2021};
}

void MediaTagsTest::musicTags()
{
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, numbers);
    TestDir dir;
    const QString path = dir.path() + u'/' + name;
    if (const QString error = writeMusic(path, tags); !error.isEmpty())
        QSKIP(qPrintable(error));
    const MediaTags read = readMediaTags(path, MediaKind::Music);
    QCOMPARE((QStringList{read.title, read.artist, read.album}), texts);
    QCOMPARE((QList<int>{read.track, read.disc, read.year}), numbers);
}

// Each library reads only where its kind is asked for: a photo's token costs no music reading.
void MediaTagsTest::onlyTheKindsAsked()
{
    TestDir dir;
    const QString song = dir.path() + u"/a.flac"_s;
    const QString photo = dir.path() + u"/a.jpg"_s;
    if (const QString error = writeMusic(song, {u"--tag=TITLE=T"_s}); !error.isEmpty())
        QSKIP(qPrintable(error));
    if (const QString error = writePhoto(photo, {u"-Make=Canon"_s}); !error.isEmpty())
        QSKIP(qPrintable(error));
    // The same song gives no title when asked for photo tags alone, and gives T once music is
    // asked for too.
    QCOMPARE(readMediaTags(song, MediaKind::Photo).title, QString());
    QCOMPARE(readMediaTags(song, MediaKind::Photo | MediaKind::Music).title, u"T"_s);
    // A photo asked only for music tags gives no make.
    QCOMPARE(readMediaTags(photo, MediaKind::Music).make, QString());
    // A file that does not exist gives empty tags rather than a failure.
    QCOMPARE(readMediaTags(dir.path() + u"/gone.jpg"_s, MediaKind::Photo).make, QString());
}

#endif

// Truncated files, loops of IFD offsets and lengths of gigabytes: read to an end, with no value,
// quickly and (under the sanitizers) without a fault.
void MediaTagsTest::damagedFilesGiveNoValue()
{
    const QDir corpus(QStringLiteral(DAMAGED_MEDIA));
    const QStringList files = corpus.entryList(QDir::Files);
    // At least five files must be there, so an empty or wrong corpus folder cannot pass by reading
    // nothing.
    QVERIFY(files.size() >= 5);
    for (const QString &name : files) {
        QElapsedTimer timer;
        timer.start();
        const MediaTags read =
            readMediaTags(corpus.filePath(name), MediaKind::Photo | MediaKind::Music);
        // No damaged file may yield a time or a title, and a failure names the file.
        QVERIFY2(!read.taken.isValid() && read.title.isEmpty(), qPrintable(name));
        // Each file must be read within five seconds.
        QVERIFY2(timer.elapsed() < 5000, qPrintable(name));
    }
}

QTEST_GUILESS_MAIN(MediaTagsTest)
#include "tst_mediatags.moc"
