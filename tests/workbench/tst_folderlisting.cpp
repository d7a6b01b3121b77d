/*
 * Tests FolderListing, which reads a folder's entries only when setFolder, refresh or setPattern
 * is called. It filters them by a wildcard pattern, a hidden-file choice and an optional name
 * predicate, and keeps them in the case-ignoring listingOrder. Further tests check sortListing
 * against std::sort with listingOrder, and fileType and fileTypeList on plain lists of names. Two
 * listings sharing one SnapshotCache must each see every change to the folder. A failed folder
 * change must keep the earlier folder and names, while a failed refresh empties the listing. A
 * folder of a hundred thousand files checks count, the last name and previewNames at that size.
 */
#include "renamelog/lognames.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "workbench/filetypes.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace torvane;

class FolderListingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ordersWithoutRegardToCase();
    void sortAgreesWithTheOrderPastLongCommonStarts();
    void mainListingShowsHiddenFilesTypeListingDoesNot();
    void logListingTakesLogNamesOnly();
    void readsOnlyWhenToldTo();
    void reportsCleanFolder();
    void failedFolderChangeKeepsEverything_data();
    void failedFolderChangeKeepsEverything();
    void unreadableFolderIsAccessError();
    void refreshOfVanishedFolderEmpties();
    void sharedReadingSeesEveryChange();
    void fileType_data();
    void fileType();
    void typeList_data();
    void typeList();
    void hundredThousandFiles();
};

// Builds the widest listing: every name matched by *.*, hidden entries included, no extra name
// predicate, and a SnapshotCache only when a test passes one to share between listings.
static FolderListing mainListing(std::shared_ptr<SnapshotCache> cache = {})
{
    return FolderListing(u"*.*"_s, HiddenFiles::Include, {}, std::move(cache));
}

void FolderListingTest::ordersWithoutRegardToCase()
{
    TestDir dir;
    const QStringList names{u"b.txt"_s,        u"a.txt"_s,       u"A.txt"_s,    u"Rename2.log"_s,
                            u"Rename10.log"_s, u"rename1.log"_s, u"写真.jpg"_s, u"_x"_s};
    for (const QString &name : names)
        dir.createFile(name);
    // Names are compared with case folded, so _x leads and the CJK name, whose characters code
    // above every Latin one, comes last. Where A.txt and a.txt both exist, A.txt goes first.
    QStringList expected{u"_x"_s,          u"A.txt"_s,        u"a.txt"_s,       u"b.txt"_s,
                         u"rename1.log"_s, u"Rename10.log"_s, u"Rename2.log"_s, u"写真.jpg"_s};
    // A folder that ignores case (Windows, exFAT) holds a.txt once.
    if (dir.entries().size() < names.size())
        expected.removeOne(u"A.txt"_s);
    FolderListing listing = mainListing();
    QVERIFY(listing.setFolder(dir.path()).ok());
    // Not numeric-aware: Rename10.log sorts between Rename1.log and Rename2.log.
    QCOMPARE(listing.names(), expected);
}

void FolderListingTest::sortAgreesWithTheOrderPastLongCommonStarts()
{
    // Names alike far past the sort's inline keys, differing only in case or in their tails.
    QStringList names;
    // The fixed seed of 7 makes the 3000 draws, and so any failing list, the same on every run.
    QRandomGenerator random(7);
    // The starts include pairs that differ only in case, and an empty start so that some names are
    // made of tail characters alone.
    const QStringList starts{u"IMG_20241201_12"_s,
                             u"img_20241201_12"_s,
                             u"photo0000"_s,
                             u"Photo0000"_s,
                             u"写真_2024_"_s,
                             u"a"_s,
                             QString()};
    const QString tails = u"aAbB_.09é写"_s;
    // Each name is a start plus 0 to 11 tail characters, since bounded(12) gives 0..11. Empty
    // names and repeats are dropped, so fewer than 3000 names may reach the sort.
    for (int i = 0; i < 3000; ++i) {
        QString name = starts[random.bounded(int(starts.size()))];
        for (int n = random.bounded(12); n > 0; --n)
            name += tails[random.bounded(int(tails.size()))];
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // Repeats were kept out above, so no two equal names can land in either order and make the two
    // sorts disagree; plain std::sort with listingOrder is the reference.
    QStringList sorted = names;
    sortListing(sorted);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), listingOrder);
    QCOMPARE(sorted, expected);
}

void FolderListingTest::mainListingShowsHiddenFilesTypeListingDoesNot()
{
    TestDir dir;
    for (const QString &name : {u"a.txt"_s, u".secret.cfg"_s, u"d.jpg"_s})
        dir.createFile(name);
    dir.createFolder(u"sub.txt"_s);
    FolderListing all = mainListing();
    FolderListing visible(u"*.*"_s, HiddenFiles::Exclude);
    QVERIFY(all.setFolder(dir.path()).ok());
    QVERIFY(visible.setFolder(dir.path()).ok());
    // sub.txt matches *.* but is a folder and is not listed, while the hidden .secret.cfg is,
    // ahead of a.txt.
    QCOMPARE(all.names(), (QStringList{u".secret.cfg"_s, u"a.txt"_s, u"d.jpg"_s}));
    // The visible listing holds a.txt and d.jpg. fileTypeList puts * with their types, giving *,
    // JPG, TXT, with no CFG because the hidden file was left out.
    QCOMPARE(fileTypeList(visible.names()), (QStringList{u"*"_s, u"JPG"_s, u"TXT"_s}));

    // setPattern reads again with the pattern for type CFG. Only .secret.cfg is left, so the
    // hidden-file choice holds across a pattern change.
    QVERIFY(all.setPattern(patternForType(u"CFG"_s)).ok());
    QCOMPARE(all.names(), QStringList{u".secret.cfg"_s});
}

void FolderListingTest::logListingTakesLogNamesOnly()
{
    TestDir dir;
    for (const QString &name : {u"Rename.log"_s, u"Rename1.log"_s, u"rename7.LOG"_s,
                                u"Rename.txt"_s, u"myRename.log"_s, u"RenameHistory.log"_s})
        dir.createFile(name);
    // The pattern takes rename7.LOG despite its case, and RenameHistory.log too. isLogName then
    // drops RenameHistory.log. myRename.log and Rename.txt never match the pattern.
    FolderListing logs(u"Rename*.log"_s, HiddenFiles::Exclude,
                       [](QStringView name) { return isLogName(name); });
    QVERIFY(logs.setFolder(dir.path()).ok());
    QCOMPARE(logs.names(), (QStringList{u"Rename.log"_s, u"Rename1.log"_s, u"rename7.LOG"_s}));
}

void FolderListingTest::readsOnlyWhenToldTo()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    FolderListing listing = mainListing();
    QVERIFY(listing.setFolder(dir.path()).ok());
    // b.txt is made after setFolder, yet names() still shows a.txt alone: the listing holds what
    // it last read.
    dir.createFile(u"b.txt"_s);
    QCOMPARE(listing.names(), QStringList{u"a.txt"_s});
    QVERIFY(listing.refresh().ok());
    QCOMPARE(listing.names(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    dir.createFile(u"c.txt"_s);
    // setPattern reads the folder afresh, so c.txt is counted. The upper-case *.TXT still matches
    // the lower-case names, giving 3.
    QVERIFY(listing.setPattern(u"*.TXT"_s).ok());
    QCOMPARE(listing.count(), 3);
}

void FolderListingTest::reportsCleanFolder()
{
    TestDir dir;
    dir.createFolder(u"pics"_s);
    FolderListing listing = mainListing();
    // The doubled slash, the ./ and the trailing slash are folded away, so folder() equals the
    // plain path of pics.
    QVERIFY(listing.setFolder(dir.path() + u"//pics/./"_s).ok());
    QCOMPARE(listing.folder(), dir.filePath(u"pics"_s));
    // The root keeps its single slash and is not cut down to an empty string.
    QVERIFY(listing.setFolder(u"/"_s).ok());
    QCOMPARE(listing.folder(), u"/"_s);
}

void FolderListingTest::failedFolderChangeKeepsEverything_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<FsError>("error");
    // A path that does not exist gives FsError::Other, while a path naming a file gives
    // FsError::Access.
    QTest::newRow("missing folder") << u"missing"_s << FsError::Other;
    QTest::newRow("a file") << u"a.txt"_s << FsError::Access;
}

void FolderListingTest::failedFolderChangeKeepsEverything()
{
    QFETCH(QString, target);
    QFETCH(FsError, error);
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    FolderListing listing = mainListing();
    QVERIFY(listing.setFolder(dir.path()).ok());
    // The failed call returns its error and leaves the earlier folder and its one name in place.
    QCOMPARE(listing.setFolder(dir.filePath(target)).error, error);
    QCOMPARE(listing.folder(), dir.path());
    QCOMPARE(listing.names(), QStringList{u"a.txt"_s});
}

void FolderListingTest::unreadableFolderIsAccessError()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    dir.createFile(u"locked/b.txt"_s);
    REQUIRE_UNPRIVILEGED_USER();
    // The owner gets execute only, so locked can be entered but not listed. The check runs as an
    // unprivileged user, whom the missing read bit does stop.
    QVERIFY(QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ExeOwner));
    // The tree is given to that user so that the owner bits are the ones applied to it.
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    // The child reports through its status: 2 if the readable folder fails, 1 if locked gives
    // another error or the earlier folder or names are lost, 0 otherwise.
    const int status = runUnprivileged([&] {
        FolderListing listing = mainListing();
        if (!listing.setFolder(dir.path()).ok())
            return 2;
        const FsResult result = listing.setFolder(dir.filePath(u"locked"_s));
        const bool kept =
            listing.folder() == dir.path() && listing.names() == QStringList{u"a.txt"_s};
        return result.error == FsError::Access && kept ? 0 : 1;
    });
    QCOMPARE(status, 0);
}

void FolderListingTest::refreshOfVanishedFolderEmpties()
{
    TestDir dir;
    dir.createFile(u"gone/a.txt"_s);
    FolderListing listing = mainListing();
    QVERIFY(listing.setFolder(dir.filePath(u"gone"_s)).ok());
    QVERIFY(QDir(dir.filePath(u"gone"_s)).removeRecursively());
    // Unlike a failed setFolder, a failed refresh drops the old names, so count is 0.
    QVERIFY(!listing.refresh().ok());
    QCOMPARE(listing.count(), 0);
}

void FolderListingTest::sharedReadingSeesEveryChange()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    dir.createFile(u".b.txt"_s);
    dir.ageFolder();
    auto cache = std::make_shared<SnapshotCache>();
    FolderListing all = mainListing(cache);
    // Both listings are built on the one cache, yet each keeps its own hidden-file choice: all
    // shows .b.txt and visible does not.
    FolderListing visible(u"*.*"_s, HiddenFiles::Exclude, {}, cache);
    QVERIFY(all.setFolder(dir.path()).ok());
    QVERIFY(visible.setFolder(dir.path()).ok());
    QCOMPARE(all.names(), (QStringList{u".b.txt"_s, u"a.txt"_s}));
    QCOMPARE(visible.names(), QStringList{u"a.txt"_s});

    // Each change of the folder's entries is seen at the next reading, however soon it comes.
    QVERIFY(QFile::rename(dir.filePath(u"a.txt"_s), dir.filePath(u"c.txt"_s)));
    QVERIFY(all.refresh().ok());
    QCOMPARE(all.names(), (QStringList{u".b.txt"_s, u"c.txt"_s}));
    // d.txt is made and read by visible only. all's next refresh must still show it, together with
    // the removal of c.txt.
    dir.createFile(u"d.txt"_s);
    QVERIFY(visible.refresh().ok());
    QCOMPARE(visible.names(), (QStringList{u"c.txt"_s, u"d.txt"_s}));
    QVERIFY(QFile::remove(dir.filePath(u"c.txt"_s)));
    QVERIFY(all.refresh().ok());
    QCOMPARE(all.names(), (QStringList{u".b.txt"_s, u"d.txt"_s}));
}

void FolderListingTest::fileType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type"); // "-" for none
    QTest::newRow("plain") << u"a.txt"_s << u"TXT"_s;
    // Only the part after the last dot counts, so archive.tar.gz has type GZ.
    QTest::newRow("last piece") << u"archive.tar.gz"_s << u"GZ"_s;
    // A leading dot does not leave the name without a type: .profile has type PROFILE.
    QTest::newRow("dot-name") << u".profile"_s << u"PROFILE"_s;
    // A name with no dot is its own type, upper-cased.
    QTest::newRow("no dot") << u"README"_s << u"README"_s;
    // A dot with nothing after it gives no type, and so does a name made only of dots.
    QTest::newRow("ends in dot") << u"foo."_s << u"-"_s;
    QTest::newRow("only dots") << u"..."_s << u"-"_s;
    QTest::newRow("kana keeps") << u"メモ.テキスト"_s << u"テキスト"_s;
    // Upper-casing reaches full-width letters and keeps them full-width.
    QTest::newRow("full-width upper") << u"a.ｔｘｔ"_s << u"ＴＸＴ"_s;
    const QString e9(QChar(char16_t(0xDCE9)));
    // The character built from 0xDCE9 must come through the upper-casing unchanged while the
    // letters on each side go upper.
    QTest::newRow("kept byte") << u"a.t"_s + e9 + u"t"_s << u"T"_s + e9 + u"T"_s;
}

void FolderListingTest::fileType()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    // value_or turns no type into - so that the table can name that case.
    QCOMPARE(torvane::fileType(name).value_or(u"-"_s), type);
}

void FolderListingTest::typeList_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("types");
    // Even an empty folder gives a list holding *.
    QTest::newRow("empty folder") << QStringList() << QStringList{u"*"_s};
    QTest::newRow("case variants are one type")
        << QStringList{u"a.txt"_s, u"B.TXT"_s, u"c.Txt"_s, u"d.jpg"_s}
        << QStringList{u"*"_s, u"JPG"_s, u"TXT"_s};
    // Only equal texts are one type; a collator would call these equal.
    QTest::newRow("width and kana differ")
        << QStringList{u"a.TXT"_s, u"b.ＴＸＴ"_s, u"c.ア"_s, u"d.あ"_s}
        << QStringList{u"*"_s, u"TXT"_s, u"あ"_s, u"ア"_s, u"ＴＸＴ"_s};
    // Types, * included, are sorted by character code: ( goes before *, and in the row above, あ, ア
    // and ＴＸＴ follow TXT in that order.
    QTest::newRow("type ahead of star")
        << QStringList{u"a.(1)"_s, u"b.txt"_s} << QStringList{u"(1)"_s, u"*"_s, u"TXT"_s};
    // foo. adds no type of its own, yet * still appears.
    QTest::newRow("name ending in dot adds nothing")
        << QStringList{u"foo."_s, u"b.txt"_s} << QStringList{u"*"_s, u"TXT"_s};
    QTest::newRow("name without dot")
        << QStringList{u"README"_s} << QStringList{u"*"_s, u"README"_s};
}

void FolderListingTest::typeList()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, types);
    QCOMPARE(fileTypeList(names), types);
}

void FolderListingTest::hundredThousandFiles()
{
#ifdef Q_OS_WIN
    QSKIP("a hundred thousand files take minutes to make under Wine");
#endif
    TestDir dir;
    constexpr int count = 100'000;
    // Files are made with raw open and close on the encoded bytes of each path.
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    for (int i = 0; i < count; ++i) {
        // Padding to six digits makes the sorted order the order of creation, f000000.txt to
        // f099999.txt, so name(count - 1) is f099999.txt.
        const QByteArray path = base + "f" + QByteArray::number(i).rightJustified(6, '0') + ".txt";
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    FolderListing listing = mainListing();
    QVERIFY(listing.setFolder(dir.path()).ok());
    QCOMPARE(listing.count(), count);
    QCOMPARE(listing.name(count - 1), u"f099999.txt"_s);
    // NameRule::Number numbers the 100000 names so that the last becomes 100000, and
    // ExtensionRule::Lower keeps .txt lower-case.
    const QStringList preview =
        previewNames(listing.names(), NameRule::Number, ExtensionRule::Lower, {});
    QCOMPARE(preview.size(), count);
    QCOMPARE(preview.last(), u"100000.txt"_s);
}

QTEST_GUILESS_MAIN(FolderListingTest)
#include "tst_folderlisting.moc"
