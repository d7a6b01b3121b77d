// Times reading the date taken of a folder of JPEGs (10,000 by default) beside the exiv2 tool
// printing that one tag for the same files in one process (`exiv2 -q -g
// Exif.Photo.DateTimeOriginal -Pv FILES...`, its output to /dev/null). Torvane's reading is timed
// on one thread (readMediaTags, file after file) and as the command line reads (readTags, a few
// files at once). Each JPEG holds an Exif segment as a camera writes one (make, model, date taken
// with sub-seconds) and 64 KB standing for a thumbnail and the maker's note, then the picture.
// Warm: the files in the page cache; cold: each file's cached pages dropped before each timing
// (posix_fadvise DONTNEED after a sync). Median of 5 runs each, taken in turn.
//
// Usage: bench_tags [work-folder [files]]   (default: a folder beside this program; 10,000 files)

#include "mediatags/mediatags.h"
#include "workbench/rulepreview.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QtEndian>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace torvane;
using namespace Qt::StringLiterals;
using namespace bench;

namespace {

// A little-endian TIFF of IFD0 (make, model, the Exif IFD) and the Exif IFD (date taken and its
// sub-seconds), as an Exif segment's body holds it.
QByteArray exifOf(const QByteArray &taken)
{
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const auto u16 = [&tiff](quint16 v) {
        tiff.append(char(v & 0xff)).append(char(v >> 8));
    };
    const auto u32 = [&u16](quint32 v) {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    };
    const QByteArray make("Canon\0", 6);
    const QByteArray model("Canon EOS R6\0", 13);
    const QByteArray date = taken + '\0';
    // IFD0 at 8: three entries (2 + 3 * 12 + 4 = 42 bytes), then its values.
    const quint32 ifd0Values = 8 + 42;
    const quint32 exifIfd = ifd0Values + quint32(make.size() + model.size());
    u16(3);
    u16(0x010f), u16(2), u32(quint32(make.size())), u32(ifd0Values);
    u16(0x0110), u16(2), u32(quint32(model.size())), u32(ifd0Values + quint32(make.size()));
    u16(0x8769), u16(4), u32(1), u32(exifIfd);
    u32(0);
    tiff += make + model;
    // The Exif IFD: two entries (30 bytes), then the date; the sub-seconds fit in their entry.
    u16(2);
    u16(0x9003), u16(2), u32(quint32(date.size())), u32(exifIfd + 30);
    u16(0x9291), u16(2), u32(3), tiff.append("25\0\0", 4);
    u32(0);
    tiff += date;
    return tiff;
}

QByteArray photoOf(int i)
{
    const QByteArray taken = QByteArray("2024:05:01 ") + QByteArray::number(10 + i / 3600 % 14) +
                             ':' + QByteArray::number(10 + i / 60 % 50) + ':' +
                             QByteArray::number(10 + i % 50);
    const QByteArray exif = "Exif" + QByteArray(2, '\0') + exifOf(taken);
    const auto segment = [](char marker, const QByteArray &body) -> QByteArray {
        QByteArray s(4, '\0');
        s[0] = char(0xff);
        s[1] = marker;
        qToBigEndian(quint16(body.size() + 2), s.data() + 2);
        return s + body;
    };
    // The 1x1 picture after the segments: its tables, frame and scan.
    static const QByteArray picture = QByteArray::fromHex(
        "ffdb004300030202020202030202020303030304060404040404080606050609080a0a090809090a0c0f0c"
        "0a0b0e0b09090d110d0e0f101011100a0c12131210130f101010ffc9000b080001000101011100ffcc0006"
        "00101005ffda0008010100003f00d2cf20ffd9");
    // APP2 segments stand for the thumbnail and the maker's note, which come before the picture.
    QByteArray filler;
    for (int k = 0; k < 4; ++k)
        filler += segment(char(0xe2), QByteArray(16'000, char('a' + k)));
    return QByteArray::fromHex("ffd8") + segment(char(0xe1), exif) + filler + picture;
}

void dropFromCache(const QStringList &paths)
{
    ::sync();
    for (const QString &path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

double timeExiv2(const QStringList &paths)
{
    QProcess exiv2;
    exiv2.setStandardOutputFile(QProcess::nullDevice());
    exiv2.setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = nowNs();
    exiv2.start(u"exiv2"_s,
                QStringList{u"-q"_s, u"-g"_s, u"Exif.Photo.DateTimeOriginal"_s, u"-Pv"_s} + paths);
    if (!exiv2.waitForFinished(-1) || exiv2.exitStatus() != QProcess::NormalExit) {
        std::fprintf(stderr, "exiv2 did not run (package exiv2)\n");
        std::exit(1);
    }
    return msSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + u"/bench-tags"_s;
    const int count = argc > 2 ? std::atoi(argv[2]) : 10'000;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QStringList names;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        names.append(u"IMG_%1.JPG"_s.arg(i, 5, 10, QChar(u'0')));
        paths.append(folder + u'/' + names.last());
        writeFile(paths.last(), photoOf(i));
    }
    // Every file's date must be read, by both.
    if (!readMediaTags(paths.first(), MediaKind::Photo).taken.isValid()) {
        std::fprintf(stderr, "the made photos hold no date taken\n");
        return 1;
    }

    const auto oneThread = [&] {
        qsizetype read = 0;
        for (const QString &path : paths)
            read += readMediaTags(path, MediaKind::Photo).taken.isValid() ? 1 : 0;
        if (read != paths.size())
            std::exit(1);
    };
    const auto commandLine = [&] {
        std::vector<RuleFile> files(size_t(names.size()));
        readTags(folder, names, MediaKind::Photo, files);
    };
    std::printf("%d JPEGs of %lld bytes each\n\n", count,
                static_cast<long long>(photoOf(0).size()));
    for (const bool cold : {false, true}) {
        std::vector<double> exiv2;
        std::vector<double> ours;
        std::vector<double> shared;
        for (int round = 0; round < 5; ++round) {
            const auto timed = [&](const auto &work) {
                if (cold)
                    dropFromCache(paths);
                const qint64 start = nowNs();
                work();
                return msSince(start);
            };
            if (cold)
                dropFromCache(paths);
            exiv2.push_back(timeExiv2(paths));
            ours.push_back(timed(oneThread));
            shared.push_back(timed(commandLine));
        }
        const double base = median(exiv2);
        std::printf("%s cache:\n", cold ? "cold" : "warm");
        std::printf("  exiv2 tool, one process          %8.1f ms\n", base);
        std::printf("  readMediaTags, one thread        %8.1f ms  (%.2fx the tool)\n", median(ours),
                    median(ours) / base);
        std::printf("  readTags, as torvane-cli reads   %8.1f ms  (%.2fx the tool)\n",
                    median(shared), median(shared) / base);
    }
    QDir(folder).removeRecursively();
    return 0;
}
