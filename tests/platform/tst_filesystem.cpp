/*
 * Tests the platform file helpers: wildcard matching, folder searches, path cleaning, renames
 * within one folder, file removal, checks on files and folders, exclusive creation through
 * DurableFile, reading a regular file, and writeAndSwap's write-then-replace with a backup. Each
 * test builds its files in a fresh TestDir and compares the returned FsResult error kind and errno
 * code with the expected ones. It then compares the folder's entries before and after, to show
 * that a refused operation left nothing behind. Platform differences are handled through onWindows
 * and root, through skips where symbolic links cannot be made, and by running permission checks as
 * an unprivileged user through runUnprivileged, whose lambda yields the status that is compared
 * with 0.
 */
#include "platform/durablefile.h"
#include "platform/filesystem.h"
#include "platform/pagefiles.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "support/testfiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace torvane;

// Lets FsError and SwapResult::Step serve as QTest data column types read back with QFETCH.
Q_DECLARE_METATYPE(torvane::FsError)
Q_DECLARE_METATYPE(torvane::SwapResult::Step)

namespace {

#ifndef Q_OS_WIN
// Uses lstat, so a link is described rather than what it points to. On failure the mode is zeroed,
// so callers see no file type, and a missing page fails the mode comparisons instead of passing on
// leftover bits.
struct stat statOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}
#endif

// Windows folds case in its folders, hides no name for its dot, and writes paths from a drive.
#ifdef Q_OS_WIN
constexpr bool onWindows = true;
// Prefix that makes a path absolute on this platform; it is prepended where a leading "//" must
// not be read as a network share.
const QString root = u"C:"_s;
#else
constexpr bool onWindows = false;
const QString root;
#endif

// A file of the test's own with `mode`, as the platform reports it.
FileAttributes ownAttributes(uint mode)
{
#ifdef Q_OS_WIN
    // Windows has no owners and groups here, and no permission bits beyond read-only.
    return {mode, 0, 0};
#else
    // Files the test creates belong to the effective user and group, so these are the owner and
    // group the platform should report for them.
    return {mode, ::geteuid(), ::getegid()};
#endif
}

} // namespace

class FileSystemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wildcardMatch_data();
    void wildcardMatch();
    void searchListsFilesOnly();
    void searchFiltersHiddenAndPattern();
    void searchKeepsOddButValidNames();
    void searchKeepsNamesThatAreNotUtf8();
    void testFolderGoesWithUndecodableNames();
    void searchErrors_data();
    void searchErrors();
    void searchUnreadableFolderIsAccessError();
    void cleanPath_data();
    void cleanPath();
    void renameMoves();
    void renameNeverReplaces();
    void renameRefusals_data();
    void renameRefusals();
    void renameToSameNameIsNoOp();
    void renameChangingOnlyCase();
    void caseRenameTempPath_data();
    void caseRenameTempPath();
    void renameWithoutPermission();
    void renameOnReadOnlyFileSystem();
    void removeFileRemovesFilesOnly();
    void ordinaryFiles();
    void plainFolder();
    void exclusiveCreateRefuses_data();
    void exclusiveCreateRefuses();
    void readRegularFile_data();
    void readRegularFile();
    void writeAndSwapKeepsAttributes_data();
    void writeAndSwapKeepsAttributes();
    void writeAndSwapFailures_data();
    void writeAndSwapFailures();
};

void FileSystemTest::wildcardMatch_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // "*.*" matches every name here, with no dot or with a leading one, unlike a literal reading
    // that would demand a dot.
    QTest::newRow("*.* without dot") << u"*.*"_s << u"README"_s << true;
    QTest::newRow("*.* dot-name") << u"*.*"_s << u".profile"_s << true;
    QTest::newRow("type ignores case") << u"*.TXT"_s << u"c.Txt"_s << true;
    QTest::newRow("type must end the name") << u"*.TXT"_s << u"a.txt.bak"_s << false;
    QTest::newRow("type needs its dot") << u"*.TXT"_s << u"atxt"_s << false;
    // Only "*.*" drops its dot: "*.README" still needs a dot before README, so the bare name
    // fails.
    QTest::newRow("no-dot type") << u"*.README"_s << u"README"_s << false;
    // Case is folded for ASCII letters only, so full-width letters do not equal their ASCII forms.
    QTest::newRow("full-width is not ASCII") << u"*.TXT"_s << u"a.ＴＸＴ"_s << false;
    QTest::newRow("log any case") << u"Rename*.log"_s << u"rename7.LOG"_s << true;
    QTest::newRow("log prefix") << u"Rename*.log"_s << u"myRename.log"_s << false;
    QTest::newRow("log suffix") << u"Rename*.log"_s << u"Rename.txt"_s << false;
    QTest::newRow("star backtracks") << u"a*b*c"_s << u"abxbyc"_s << true;
    // '?' stands for exactly one character, so the two b's between a and c cannot match it.
    QTest::newRow("question one char") << u"a?c"_s << u"abbc"_s << false;
    QTest::newRow("kana type") << u"*.テキスト"_s << u"メモ.テキスト"_s << true;
}

void FileSystemTest::wildcardMatch()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    // The torvane:: qualifier reaches the library function, because this slot has the same name.
    QCOMPARE(torvane::wildcardMatch(pattern, name), matches);
}

void FileSystemTest::searchListsFilesOnly()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    dir.createFolder(u"sub.txt"_s);
    const bool links = TestDir::makesSymlinks();
    if (links) {
        dir.createSymlink(dir.filePath(u"a.txt"_s), u"link.txt"_s);
        dir.createSymlink(dir.filePath(u"sub.txt"_s), u"dirlink.txt"_s);
        dir.createSymlink(dir.filePath(u"gone"_s), u"dangling.txt"_s);
    }
    // With no kinds given, only regular files and links that resolve to one are listed: the
    // folder, the link to a folder and the dangling link are all left out.
    const FolderSearch search = searchFolder(dir.path(), u"*.*"_s, HiddenFiles::Include);
    QVERIFY(search.result.ok());
    const QStringList linked{u"a.txt"_s, u"link.txt"_s};
    QCOMPARE(sorted(search.names), links ? linked : QStringList{u"a.txt"_s});
    // Every entry, when a name is only free if nothing has it.
    const FolderSearch all =
        searchFolder(dir.path(), u"*"_s, HiddenFiles::Include, EntryKinds::All);
    const QStringList every{u"a.txt"_s, u"dangling.txt"_s, u"dirlink.txt"_s, u"link.txt"_s,
                            u"sub.txt"_s};
    QCOMPARE(sorted(all.names), (links ? every : QStringList{u"a.txt"_s, u"sub.txt"_s}));
}

void FileSystemTest::searchFiltersHiddenAndPattern()
{
    TestDir dir;
    for (const QString &name : {u"a.txt"_s, u"B.TXT"_s, u".hidden.txt"_s, u"d.jpg"_s})
        dir.createFile(name);
    // A leading dot marks a name as hidden. Exclude drops only that one, and the "*.txt" search
    // still takes B.TXT because the type is matched without case.
    QCOMPARE(sorted(searchFolder(dir.path(), u"*.*"_s, HiddenFiles::Include).names),
             (QStringList{u".hidden.txt"_s, u"B.TXT"_s, u"a.txt"_s, u"d.jpg"_s}));
    QCOMPARE(sorted(searchFolder(dir.path(), u"*.*"_s, HiddenFiles::Exclude).names),
             (QStringList{u"B.TXT"_s, u"a.txt"_s, u"d.jpg"_s}));
    QCOMPARE(sorted(searchFolder(dir.path(), u"*.txt"_s, HiddenFiles::Include).names),
             (QStringList{u".hidden.txt"_s, u"B.TXT"_s, u"a.txt"_s}));
}

void FileSystemTest::searchKeepsOddButValidNames()
{
    TestDir dir;
    QStringList names{u"line\nbreak.txt"_s, QString(255, u'x'), u"..."_s, u"写真.jpg"_s};
    // Windows holds no line break and no name of dots alone.
    names.removeIf([](const QString &name) { return !isValidFileName(name); });
    for (const QString &name : names)
        dir.createFile(name);
    const FolderSearch search = searchFolder(dir.path(), u"*.*"_s, HiddenFiles::Include);
    QVERIFY(search.result.ok());
    // Both lists are sorted so the comparison does not depend on the order in which the folder
    // lists its names.
    QCOMPARE(sorted(search.names), sorted(names));
}

// A name that is not UTF-8 (from an archive made on Japanese Windows, or in Latin-1) is listed,
// and renamed and found again by its very bytes, never by a look-alike.
void FileSystemTest::searchKeepsNamesThatAreNotUtf8()
{
    if (onWindows)
        QSKIP("Windows names are UTF-16, which no name fails to decode from");
    TestDir dir;
    dir.createRawFile("\x8e\xca\x90\x5e.jpg", "cp932");
    dir.createRawFile("caf\xe9.jpg", "latin1");
    // What a lossy decoding would make of the Latin-1 name: a different file.
    dir.createFile(u"caf\uFFFD.jpg"_s, "other");
    const FolderSearch search = searchFolder(dir.path(), u"*.jpg"_s, HiddenFiles::Include);
    QVERIFY(search.result.ok());
    // All three files are listed separately: neither raw name is merged with the look-alike.
    QCOMPARE(search.names.size(), 3);
    QStringList encoded;
    // encodeFileName turns each listed name back into bytes. Comparing them as hex shows that each
    // name gives back exactly the bytes stored on disk.
    for (const QString &name : search.names)
        encoded.append(QString::fromLatin1(encodeFileName(name).toHex()));
    QCOMPARE(sorted(encoded), sorted({u"8eca905e2e6a7067"_s, u"636166e92e6a7067"_s,
                                      QString::fromLatin1(u"caf\uFFFD.jpg"_s.toUtf8().toHex())}));

    // decodeFileName of the raw bytes must give the very QString the search returned, so callers
    // can go from bytes to names and back.
    const QString latin1 = decodeFileName("caf\xe9.jpg");
    QVERIFY(search.names.contains(latin1));
    QVERIFY(isValidFileName(latin1));
    QVERIFY(isOrdinaryFile(dir.filePath(latin1)));
    const QString renamed = u"x"_s + latin1;
    // The rename goes through the decoded name and must reach the Latin-1 file alone. The raw
    // listing shows the new name keeps the old bytes behind its "x", and the look-alike keeps its
    // own entry and contents.
    QVERIFY(renameInFolder(dir.path(), latin1, renamed).ok());
    QCOMPARE(dir.rawEntries(),
             (QList<QByteArray>{"caf\xef\xbf\xbd.jpg", "xcaf\xe9.jpg", "\x8e\xca\x90\x5e.jpg"}));
    QCOMPARE(dir.read(u"caf\uFFFD.jpg"_s), "other");
}

// What the tests leave in a folder no text can name is removed with the folder all the same.
void FileSystemTest::testFolderGoesWithUndecodableNames()
{
    // The path is kept past the TestDir's scope so that, once its destructor has run, the check
    // can show the folder and its raw-named entries are gone.
    QString path;
    {
        TestDir dir;
        dir.createRawFile("bad\xff.txt");
        dir.createFolder(u"sub"_s);
        dir.createRawFile("sub/\xfe\xff");
        dir.createRawFile("\xfe\xff");
        path = dir.path();
    }
    QVERIFY2(!pathExists(path), qPrintable(path));
}

void FileSystemTest::searchErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FsError>("error");
    // The rows fix which error kind each failure maps to. A file given as the folder is Access,
    // while a missing folder, a missing parent or a path below a file is Other.
    QTest::newRow("missing folder") << u"nothing-here"_s << FsError::Other;
    QTest::newRow("missing parent") << u"nothing/here"_s << FsError::Other;
    QTest::newRow("path is a file") << u"file.txt"_s << FsError::Access;
    QTest::newRow("below a file") << u"file.txt/x"_s << FsError::Other;
}

void FileSystemTest::searchErrors()
{
    QFETCH(QString, name);
    QFETCH(FsError, error);
    TestDir dir;
    dir.createFile(u"file.txt"_s);
    const FolderSearch search = searchFolder(dir.filePath(name), u"*.*"_s, HiddenFiles::Include);
    QCOMPARE(search.result.error, error);
    // A failed search returns no names at all, not part of a listing.
    QVERIFY(search.names.isEmpty());
}

void FileSystemTest::searchUnreadableFolderIsAccessError()
{
    TestDir dir;
    dir.createFile(u"locked/a.txt"_s);
    REQUIRE_UNPRIVILEGED_USER();
    // Owner and user keep only the execute bit: the folder can be passed through but not listed,
    // so listing it must fail with EACCES.
    QVERIFY(QFile::setPermissions(dir.filePath(u"locked"_s), QFile::ExeOwner | QFile::ExeUser));
    // The files are given to the unprivileged user so the rights just set are the ones that apply
    // when it runs the search.
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    const QString folder = dir.filePath(u"locked"_s);
    const int status = runUnprivileged([&] {
        const FolderSearch search = searchFolder(folder, u"*.*"_s, HiddenFiles::Include);
        // Yields 0 only when both the kind and the errno are right, since the status is all that
        // comes back to the test.
        return search.result.error == FsError::Access && search.result.code == EACCES ? 0 : 1;
    });
    QCOMPARE(status, 0);
}

void FileSystemTest::cleanPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("clean");
    // Results are absolute, with no trailing separator and with "." and ".." pieces resolved,
    // while the root keeps its lone separator.
    QTest::newRow("trailing separator") << u"/x/pics/"_s << u"/x/pics"_s;
    QTest::newRow("dot pieces") << u"/x/./a/../pics"_s << u"/x/pics"_s;
    // "//x" names a network share on Windows.
    QTest::newRow("doubled separators") << root + u"//x//pics"_s << root + u"/x/pics"_s;
    QTest::newRow("root") << u"/"_s << u"/"_s;
    // A relative path is made absolute against the current folder, and an empty path stays empty.
    QTest::newRow("relative") << u"pics/"_s << QDir::currentPath() + u"/pics"_s;
    QTest::newRow("empty") << QString() << QString();
}

void FileSystemTest::cleanPath()
{
    QFETCH(QString, path);
    QFETCH(QString, clean);
    QCOMPARE(torvane::cleanPath(path), clean);
}

void FileSystemTest::renameMoves()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    QVERIFY(renameInFolder(dir.path(), u"a.txt"_s, u"写真 1.Txt"_s).ok());
    QCOMPARE(dir.entries(), QStringList{u"写真 1.Txt"_s});
    QCOMPARE(dir.read(u"写真 1.Txt"_s), QByteArray("A"));
    // The same through the folder held open, and never onto a name that is taken.
    const FolderRenames renames(dir.path());
    QVERIFY(renames.rename(u"写真 1.Txt"_s, u"b.txt"_s).ok());
    dir.createFile(u"c.txt"_s, "C");
    // A rename onto a name that is taken fails with EEXIST and leaves both files as they were:
    // b.txt still holds "A".
    QCOMPARE(renames.rename(u"b.txt"_s, u"c.txt"_s).code, EEXIST);
    QCOMPARE(dir.entries(), (QStringList{u"b.txt"_s, u"c.txt"_s}));
    QCOMPARE(dir.read(u"b.txt"_s), QByteArray("A"));
}

void FileSystemTest::renameNeverReplaces()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    dir.createFile(u"b.txt"_s, "B");
    // renameFile takes full paths. Like the in-folder renames it never overwrites, and reports the
    // clash as Access with EEXIST.
    const FsResult onFile = renameFile(dir.filePath(u"a.txt"_s), dir.filePath(u"b.txt"_s));
    QCOMPARE(onFile.error, FsError::Access);
    QCOMPARE(onFile.code, EEXIST);
    QCOMPARE(dir.read(u"a.txt"_s), QByteArray("A"));
    QCOMPARE(dir.read(u"b.txt"_s), QByteArray("B"));
    if (!TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    // A dangling link is still a name that is taken.
    dir.createSymlink(u"nowhere"_s, u"c.txt"_s);
    QCOMPARE(renameFile(dir.filePath(u"a.txt"_s), dir.filePath(u"c.txt"_s)).code, EEXIST);
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}));
}

void FileSystemTest::renameRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("code");
    // A missing source with a valid target gives ENOENT. Every other row names something that is
    // not a single name inside the folder.
    QTest::newRow("missing source") << u"gone.txt"_s << u"b.txt"_s << ENOENT;
    QTest::newRow("into a sub-folder") << u"a.txt"_s << u"sub/a.txt"_s << EINVAL;
    QTest::newRow("up and out") << u"a.txt"_s << u"../a.txt"_s << EINVAL;
    QTest::newRow("dot-dot") << u"a.txt"_s << u".."_s << EINVAL;
    QTest::newRow("dot") << u"a.txt"_s << u"."_s << EINVAL;
    // Separators, "." and "..", an embedded NUL, an empty name and a source outside the folder are
    // all refused as EINVAL, before anything is touched.
    QTest::newRow("a NUL") << u"a.txt"_s << QString(u"b.txt"_s + QChar(0) + u"x"_s) << EINVAL;
    QTest::newRow("out of a folder with kana") << u"a.txt"_s << u"../写真.txt"_s << EINVAL;
    // Its 300-character piece would be too long on its own, yet the code is EINVAL: the path form
    // is refused before length is checked.
    QTest::newRow("out of a folder, long")
        << u"a.txt"_s << QString(300, u'x') + u"/../a.txt"_s << EINVAL;
    QTest::newRow("from outside") << u"../a.txt"_s << u"b.txt"_s << EINVAL;
    QTest::newRow("empty") << u"a.txt"_s << QString() << EINVAL;
    // 256 units is past the longest name allowed, which is reported as ENAMETOOLONG rather than
    // EINVAL.
    QTest::newRow("too long") << u"a.txt"_s << QString(256, u'x') << ENAMETOOLONG;
}

void FileSystemTest::renameRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, code);
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    dir.createFolder(u"sub"_s);
    const FolderRenames renames(dir.path());
    for (const FsResult &result :
         {renameInFolder(dir.path(), from, to), renames.rename(from, to)}) {
        QCOMPARE(result.error, FsError::Access);
        QCOMPARE(result.code, code);
        // The folder keeps its two entries and sub stays empty, so nothing was moved even partly.
        QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"sub"_s}));
        QVERIFY(QDir(dir.filePath(u"sub"_s)).isEmpty());
    }
}

void FileSystemTest::renameToSameNameIsNoOp()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    // Renaming a file to its own name succeeds and leaves the contents alone.
    QVERIFY(renameInFolder(dir.path(), u"a.txt"_s, u"a.txt"_s).ok());
    QCOMPARE(dir.read(u"a.txt"_s), QByteArray("A"));
    // The source must still exist: the same name for a missing file is ENOENT, not success.
    QCOMPARE(renameInFolder(dir.path(), u"b.txt"_s, u"b.txt"_s).code, ENOENT);
}

void FileSystemTest::renameChangingOnlyCase()
{
    // On a file system that tells letter case apart, a.txt and A.txt are two names.
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    // A rename that changes only the case succeeds on every platform, including one that folds
    // case, where a.txt and A.txt name the same entry.
    QVERIFY(renameInFolder(dir.path(), u"a.txt"_s, u"A.txt"_s).ok());
    QCOMPARE(dir.entries(), QStringList{u"A.txt"_s});
    if (onWindows)
        return; // a Windows folder holds one of the two names
    dir.createFile(u"a.txt"_s, "other");
    // Where case is told apart, an existing A.txt blocks the rename like any other taken name, and
    // the file keeps "A".
    QCOMPARE(renameInFolder(dir.path(), u"a.txt"_s, u"A.txt"_s).code, EEXIST);
    QCOMPARE(dir.read(u"A.txt"_s), QByteArray("A"));
}

void FileSystemTest::caseRenameTempPath_data()
{
    QTest::addColumn<QString>("name");
    // A temp value means the plain prefix form is expected; an empty one means the shortened form
    // checked in caseRenameTempPath.
    QTest::addColumn<QString>("temp"); // empty: a shortened one
    // A single character above U+FFFF, which takes two UTF-16 units and four UTF-8 bytes.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    // The names earlier builds used, which their logs and leftovers hold.
    QTest::newRow("short") << u"a.JPG"_s << u".torvane-case-a.JPG"_s;
    // The prefix ".torvane-case-" is 14 bytes, so 241 + 14 = 255 bytes still fits; 242 a's make
    // 256 and need the shortened form.
    QTest::newRow("241 bytes") << QString(241, u'a') << u".torvane-case-"_s + QString(241, u'a');
    // Each kanji is 3 bytes in UTF-8: 80 × 3 + 1 + 14 = 255 bytes, which just fits.
    QTest::newRow("kanji, 255 bytes in all")
        << QString(80, u'写') + u'a' << u".torvane-case-"_s + QString(80, u'写') + u'a';
    QTest::newRow("242 bytes") << QString(242, u'a') << QString();
    QTest::newRow("255 bytes") << QString(255, u'a') << QString();
    // Windows counts units: there it fits with the prefix.
    QTest::newRow("100 kanji, 300 bytes")
        << QString(100, u'写')
        << (onWindows ? u".torvane-case-"_s + QString(100, u'写') : QString());
    QTest::newRow("255 kanji") << QString(255, u'写') << QString();
    // The cut falls after a first unit of a pair: the pair goes whole.
    QTest::newRow("characters of two units, cut inside one")
        << u"a"_s + emoji.repeated(127) << QString();
    QTest::newRow("characters of two units, cut between")
        << emoji.repeated(127) + u'a' << QString();
}

// A case-only rename's temporary name fits wherever the name itself does, and tells names apart.
void FileSystemTest::caseRenameTempPath()
{
    QFETCH(QString, name);
    QFETCH(QString, temp);
    const QString folder = u"/card/DCIM"_s;
    const QString path = torvane::caseRenameTempPath(folder + u'/' + name);
    // Every form keeps the folder and starts with the hidden prefix, so the temporary name stays
    // in the same folder as the file.
    QVERIFY(path.startsWith(folder + u"/.torvane-case-"_s));
    const QString got = path.sliced(folder.size() + 1);
    const QStringList all = caseRenameTempPaths(folder + u'/' + name);
    // caseRenameTempPaths lists the forms to try, and the first is always the one
    // caseRenameTempPath returns.
    QCOMPARE(all.value(0), path);
    if (!temp.isEmpty()) {
        QCOMPARE(got, temp);
        // When the plain prefix form fits, it is the only form listed.
        QCOMPARE(all, QStringList{path});
        return;
    }
    // No longer than the name, in units and in bytes; whole characters of the name's start.
    QVERIFY(got.size() <= name.size());
    QVERIFY(got.size() >= name.size() - 1);
    QVERIFY(got.toUtf8().size() <= name.toUtf8().size());
    QVERIFY(got.isValidUtf16());
    // The shortened form is the prefix, 16 lowercase hex digits, a dash and then the start of the
    // name itself.
    static const QRegularExpression form(u"^\\.torvane-case-[0-9a-f]{16}-"_s);
    const QRegularExpressionMatch match = form.match(got);
    QVERIFY(match.hasMatch());
    QVERIFY(name.startsWith(got.sliced(match.capturedLength())));
    // Names alike up to their last character still get names of their own.
    QString other = name;
    // Changes only the last character, which the shortened form cuts away, so only the hex part
    // can tell the two names apart.
    other.back() = other.back() == u'a' ? u'b' : u'a';
    QVERIFY(torvane::caseRenameTempPath(folder + u'/' + other) != path);
    // The form earlier builds used stays known, for what they left behind.
    QCOMPARE(all, (QStringList{path, folder + u"/.torvane-case-"_s + name}));
}

void FileSystemTest::renameWithoutPermission()
{
    TestDir dir;
    dir.createFile(u"ro/a.txt"_s, "A");
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    const QString folder = dir.filePath(u"ro"_s);
    // Read and execute are kept but write is not, and a rename needs to write to the folder, so
    // the unprivileged user gets EACCES.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadUser |
                                              QFile::ExeUser));
    const int status = runUnprivileged([&] {
        const FsResult result = renameInFolder(folder, u"a.txt"_s, u"b.txt"_s);
        return result.error == FsError::Access && result.code == EACCES ? 0 : 1;
    });
    QCOMPARE(status, 0);
    // The file stays under its old name after the refusal.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{u"a.txt"_s});
}

void FileSystemTest::renameOnReadOnlyFileSystem()
{
    REQUIRE_PRIVATE_TMPFS();
    TestDir dir;
    const QString mount = dir.path();
    // A private 1 MiB tmpfs is mounted over the test folder so it can be remounted read-only. The
    // lambda returns 2 or 3 if setting up failed, 1 if the errors were wrong, 4 if the file
    // vanished and 0 if all passed.
    const int status = runWithTmpfs(mount, 1 << 20, [&] {
        QFile file(mount + u"/a.txt"_s);
        if (!file.open(QIODevice::WriteOnly) || file.write("A") != 1)
            return 2;
        file.close();
        if (!remountReadOnly(mount))
            return 3;
        const FsResult renamed = renameInFolder(mount, u"a.txt"_s, u"b.txt"_s);
        const FsResult removed = removeFile(mount + u"/a.txt"_s);
        // Both the rename and the removal must report EROFS, and the rename must report it as
        // Access.
        if (renamed.code != EROFS || renamed.error != FsError::Access || removed.code != EROFS)
            return 1;
        // The file must still be there, so neither refused call changed anything.
        return QFile::exists(mount + u"/a.txt"_s) ? 0 : 4;
    });
    QCOMPARE(status, 0);
}

void FileSystemTest::removeFileRemovesFilesOnly()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    dir.createFolder(u"sub"_s);
    QVERIFY(removeFile(dir.filePath(u"a.txt"_s)).ok());
    // A folder is refused with EISDIR and is left in place; removing a file that is already gone
    // gives ENOENT.
    QCOMPARE(removeFile(dir.filePath(u"sub"_s)).code, EISDIR);
    QCOMPARE(removeFile(dir.filePath(u"a.txt"_s)).code, ENOENT);
    QCOMPARE(dir.entries(), QStringList{u"sub"_s});
}

void FileSystemTest::ordinaryFiles()
{
    TestDir dir;
    dir.createFile(u".dot.log"_s);
    dir.createFile(u"Photo.JPG"_s);
    dir.createFolder(u"sub"_s);
    // A leading dot does not stop a file from being ordinary; a folder is not ordinary.
    QVERIFY(isOrdinaryFile(dir.filePath(u".dot.log"_s)));
    QVERIFY(!isOrdinaryFile(dir.filePath(u"sub"_s)));
    // A folder that folds case finds the file by any case and tells the case it stores.
    QCOMPARE(isOrdinaryFile(dir.filePath(u"photo.jpg"_s)), onWindows);
    // storedName gives the name with the case the folder stores, and empty for a folder or for a
    // name the folder does not find.
    QCOMPARE(storedName(dir.filePath(u"Photo.JPG"_s)), u"Photo.JPG"_s);
    QCOMPARE(storedName(dir.filePath(u"photo.jpg"_s)), onWindows ? u"Photo.JPG"_s : QString());
    QCOMPARE(storedName(dir.filePath(u"sub"_s)), QString());
    if (TestDir::makesSymlinks()) {
        dir.createSymlink(dir.filePath(u"Photo.JPG"_s), u"link.jpg"_s);
        // A link to a file counts as ordinary, since it is judged by what it points to.
        QVERIFY(isOrdinaryFile(dir.filePath(u"link.jpg"_s)));
    }
}

void FileSystemTest::plainFolder()
{
    TestDir dir;
    dir.createFolder(u"plain"_s);
    dir.createFolder(u".hidden"_s);
    dir.createFile(u"file"_s);
    if (TestDir::makesSymlinks())
        dir.createSymlink(dir.filePath(u"plain"_s), u"link"_s);
    QVERIFY(isPlainFolder(dir.filePath(u"plain"_s)));
    // A trailing separator is accepted, while a hidden folder, a file, a link to a folder and a
    // missing path are all not plain.
    QVERIFY(isPlainFolder(dir.filePath(u"plain/"_s)));
    QVERIFY(!isPlainFolder(dir.filePath(u".hidden"_s)));
    QVERIFY(!isPlainFolder(dir.filePath(u"file"_s)));
    QVERIFY(!isPlainFolder(dir.filePath(u"link"_s)));
    QVERIFY(!isPlainFolder(dir.filePath(u"missing"_s)));

    // A folder the user cannot write to is not plain, as a read-only folder is not.
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    const QString plain = dir.filePath(u"plain"_s);
    // Owner and user can read and enter the folder but not write to it, so for the unprivileged
    // user it is not plain.
    QVERIFY(QFile::setPermissions(plain, QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(runUnprivileged([&] { return isPlainFolder(plain) ? 1 : 0; }), 0);
}

void FileSystemTest::exclusiveCreateRefuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withAttributes");
    QTest::newRow("file") << u"file"_s << false;
    QTest::newRow("folder") << u"folder"_s << false;
    QTest::newRow("link to a file") << u"link"_s << false;
    QTest::newRow("dangling link") << u"dangling"_s << false;
    // The second dangling-link row checks that creating with attributes also refuses, and does not
    // follow the link to make its target.
    QTest::newRow("dangling link, attributes to give") << u"dangling"_s << true;
}

void FileSystemTest::exclusiveCreateRefuses()
{
    QFETCH(QString, kind);
    QFETCH(bool, withAttributes);
    if (kind != u"file"_s && kind != u"folder"_s && !TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    TestDir dir;
    dir.createFile(u"other.txt"_s, "keep");
    const QString path = dir.filePath(u"new.txt"_s);
    if (kind == u"file")
        dir.createFile(u"new.txt"_s, "keep");
    else if (kind == u"folder")
        dir.createFolder(u"new.txt"_s);
    else if (kind == u"link")
        dir.createSymlink(dir.filePath(u"other.txt"_s), u"new.txt"_s);
    else
        dir.createSymlink(dir.filePath(u"target.txt"_s), u"new.txt"_s);
    const QStringList before = dir.entries();

    DurableFile file;
    // 0644 with the test's own owner and group, the attributes a caller would give a new file.
    const auto attributes = withAttributes ? std::optional(ownAttributes(0644)) : std::nullopt;
    const FsResult created = file.create(path, attributes);
    // Every kind of existing entry, even a link to nothing, makes create fail with EEXIST.
    QCOMPARE(created.code, EEXIST);
    QVERIFY(!file.isOpen());
    // The entries are unchanged, so no link target such as target.txt was created, and create
    // leaves no file open.
    QCOMPARE(dir.entries(), before);
    QCOMPARE(dir.read(u"other.txt"_s), "keep"_ba);
    if (kind == u"file")
        QCOMPARE(dir.read(u"new.txt"_s), "keep"_ba);
}

void FileSystemTest::readRegularFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("file") << u"page.html"_s << 0;
    QTest::newRow("link to a file") << u"link.html"_s << 0;
    // Opening a pipe for reading waits for a writer unless told not to.
    QTest::newRow("pipe") << u"pipe"_s << EINVAL;
    QTest::newRow("folder") << u"folder"_s << EINVAL;
    QTest::newRow("missing") << u"missing"_s << ENOENT;
    // A sparse file far larger than memory: refused before anything is allocated.
    QTest::newRow("huge") << u"huge"_s << EFBIG;
}

void FileSystemTest::readRegularFile()
{
    QFETCH(QString, name);
    QFETCH(int, code);
    if (name == u"link.html"_s && !TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    TestDir dir;
    // 12 bytes repeated 10000 times: 120000 bytes, large enough that a read must loop rather than
    // take it all at once.
    const QByteArray bytes = QByteArray("<p>page</p>\n").repeated(10000);
    dir.createFile(u"page.html"_s, bytes);
#ifdef Q_OS_WIN
    if (name == u"pipe"_s)
        QSKIP("Windows has no named pipes in folders");
    const uint mode = 0666;
#else
    const uint mode = 0640;
    // The mode is set explicitly so the expected attributes do not depend on the umask.
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath(u"page.html"_s)).constData(), mode), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"pipe"_s)).constData(), 0644), 0);
#endif
    if (name == u"link.html"_s)
        dir.createSymlink(dir.filePath(u"page.html"_s), u"link.html"_s);
    dir.createFolder(u"folder"_s);
    dir.createFile(u"huge"_s);
    // Resizing an empty file to 64 GiB makes it sparse, so it takes no space on disk but reports a
    // size readFileContents must refuse with EFBIG.
    QVERIFY(QFile::resize(dir.filePath(u"huge"_s), qint64(64) << 30));

    const FileContents contents = torvane::readRegularFile(dir.filePath(name));
    QCOMPARE(contents.result.code, code);
    // On success the bytes and attributes come back together; on any failure no bytes are
    // returned.
    if (code == 0) {
        QCOMPARE(contents.bytes, bytes);
        QCOMPARE(contents.attributes, ownAttributes(mode));
    } else {
        QVERIFY(contents.bytes.isEmpty());
    }
}

void FileSystemTest::writeAndSwapKeepsAttributes_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("otherOwner");
    QTest::newRow("0640") << 0640u << false;
    QTest::newRow("read-only") << 0444u << false;
    // Rows giving the file to another user need root; on Windows only the read-only row runs.
    QTest::newRow("another user's") << 0604u << true;
    // Giving a file away clears its set-id bits; they must come back.
    QTest::newRow("set-id bits, another user's") << 06755u << true;
}

void FileSystemTest::writeAndSwapKeepsAttributes()
{
    QFETCH(uint, mode);
    QFETCH(bool, otherOwner);
#ifdef Q_OS_WIN
    Q_UNUSED(otherOwner)
    // Windows keeps of them only whether a file is read-only.
    if (mode != 0444)
        QSKIP("permission bits, owners and inodes are POSIX's");
    TestDir dir;
    dir.createFile(u"page.txt"_s, "old");
    const QString page = dir.filePath(u"page.txt"_s);
    QVERIFY(QFile::setPermissions(page, QFile::ReadOwner | QFile::ReadUser));
    const SwapResult swap =
        writeAndSwap(page, dir.filePath(u"page.new"_s), dir.filePath(u"page.bak"_s),
                     [](DurableFile &work) { return work.writeAt(0, "new contents"); });
    // On failure the message shows the path concerned and its errno.
    QVERIFY2(swap.ok(), qPrintable(swap.path + u' ' + QString::number(swap.result.code)));
    QCOMPARE(dir.read(u"page.txt"_s), "new contents"_ba);
    QCOMPARE(dir.read(u"page.bak"_s), "old"_ba);
    QCOMPARE(fileAttributes(page)->mode, 0444u);
    QCOMPARE(dir.entries(), (QStringList{u"page.bak"_s, u"page.txt"_s}));
#else
    if (otherOwner && ::geteuid() != 0)
        QSKIP("giving a file to another user needs root");
    TestDir dir;
    dir.createFile(u"page.txt"_s, "old");
    const QString page = dir.filePath(u"page.txt"_s);
    const uint owner = otherOwner ? unprivilegedUid : ::geteuid();
    const uint group = otherOwner ? unprivilegedGid : ::getegid();
    QCOMPARE(::chown(QFile::encodeName(page).constData(), owner, group), 0);
    QCOMPARE(::chmod(QFile::encodeName(page).constData(), mode), 0);
    // Remembered so the check can show that the old file was renamed to the backup rather than
    // copied.
    const ino_t original = statOf(page).st_ino;

    const SwapResult swap =
        writeAndSwap(page, dir.filePath(u"page.new"_s), dir.filePath(u"page.bak"_s),
                     [](DurableFile &work) { return work.writeAt(0, "new contents"); });
    QVERIFY(swap.ok());
    QCOMPARE(dir.read(u"page.txt"_s), "new contents"_ba);
    const struct stat st = statOf(page);
    // The mode, including the set-id bits, and the owner and group are those of the old page,
    // although the page is now a new file.
    QCOMPARE(uint(st.st_mode & 07777), mode);
    QCOMPARE(uint(st.st_uid), owner);
    QCOMPARE(uint(st.st_gid), group);
    QCOMPARE(dir.read(u"page.bak"_s), "old"_ba);
    // The backup holds the original inode, so the old page was moved aside whole.
    QCOMPARE(statOf(dir.filePath(u"page.bak"_s)).st_ino, original);
    // Only the page and its backup remain: the work file was renamed into place.
    QCOMPARE(dir.entries(), (QStringList{u"page.bak"_s, u"page.txt"_s}));
#endif
}

void FileSystemTest::writeAndSwapFailures_data()
{
    // The failing steps come in this order: RemoveLeftover, CreateWork, WriteWork, RemoveBackup,
    // MakeBackup, Replace. Each row fails at one of them with the path and errno it reports.
    QTest::addColumn<QString>("folder"); // made before the call
    QTest::addColumn<QString>("work");
    QTest::addColumn<QString>("backup");
    QTest::addColumn<int>("writeError");
    QTest::addColumn<SwapResult::Step>("step");
    QTest::addColumn<QString>("concerned");
    QTest::addColumn<int>("code");
    using Step = SwapResult::Step;
    QTest::newRow("folder at the work path") << u"page.new"_s << u"page.new"_s << u"page.bak"_s << 0
                                             << Step::RemoveLeftover << u"page.new"_s << EISDIR;
    QTest::newRow("no folder for the work file")
        << QString() << u"gone/page.new"_s << u"page.bak"_s << 0 << Step::CreateWork
        << u"gone/page.new"_s << ENOENT;
    QTest::newRow("write fails") << QString() << u"page.new"_s << u"page.bak"_s << ENOSPC
                                 << Step::WriteWork << u"page.new"_s << ENOSPC;
    QTest::newRow("folder at the backup path")
        << u"page.bak"_s << u"page.new"_s << u"page.bak"_s << 0 << Step::RemoveBackup
        << u"page.bak"_s << EISDIR;
    QTest::newRow("no folder for the backup")
        << QString() << u"page.new"_s << u"gone/page.bak"_s << 0 << Step::MakeBackup
        << u"gone/page.bak"_s << ENOENT;
    // With no backup path given, a folder standing at the page itself fails only at Replace, with
    // EISDIR.
    QTest::newRow("folder at the page") << u"page.txt"_s << u"page.new"_s << QString() << 0
                                        << Step::Replace << u"page.txt"_s << EISDIR;
}

void FileSystemTest::writeAndSwapFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, work);
    QFETCH(QString, backup);
    QFETCH(int, writeError);
    QFETCH(SwapResult::Step, step);
    QFETCH(QString, concerned);
    QFETCH(int, code);
    TestDir dir;
    // A file is put inside the folder so the folder is not empty, and the file's contents can show
    // afterwards that the folder was not removed.
    if (!folder.isEmpty())
        dir.createFile(folder + u"/inside"_s, "x");
    if (folder != u"page.txt")
        dir.createFile(u"page.txt"_s, "old");
    const QStringList before = dir.entries();

    const SwapResult swap =
        writeAndSwap(dir.filePath(u"page.txt"_s), dir.filePath(work),
                     backup.isEmpty() ? QString() : dir.filePath(backup), [&](DurableFile &file) {
                         const FsResult written = file.writeAt(0, "new");
                         // The real write runs first, so when an error is injected the work file
                         // exists with contents and must still be cleaned up.
                         return writeError ? FsResult::fromErrno(writeError) : written;
                     });
    QCOMPARE(swap.failedStep, step);
    QCOMPARE(swap.path, dir.filePath(concerned));
    QCOMPARE(swap.result.code, code);
    // Whatever step failed, the folder holds just what it held before: no work file and no backup
    // are left, and the page keeps its old text.
    QCOMPARE(dir.entries(), before);
    if (folder != u"page.txt")
        QCOMPARE(dir.read(u"page.txt"_s), "old"_ba);
    if (!folder.isEmpty())
        QCOMPARE(dir.read(folder + u"/inside"_s), "x"_ba);
}

QTEST_GUILESS_MAIN(FileSystemTest)
#include "tst_filesystem.moc"
