#include "mediatags.h"

#include <QFile>

#include <exiv2/exiv2.hpp>
#include <exiv2/webpimage.hpp>
#include <taglib/fileref.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tiostream.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace torvane {

namespace {

// The libraries' own reports of damaged files go nowhere: the row's mark tells the user.
class SilentTagLib final : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override {}
};

void setUpLibraries()
{
    static const bool ready = [] {
        static SilentTagLib silent;
        TagLib::setDebugListener(&silent);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // exiv2 sets its XMP parser up on first use, which is not safe from several threads.
        Exiv2::XmpParser::initialize();
        return true;
    }();
    Q_UNUSED(ready);
}

// How many calls a parser may make on a file: a damaged file can send one round a loop of
// offsets or of blocks that never end, and the reading must end all the same. A sound file
// takes a few thousand.
constexpr qint64 callBudget = 2'000'000;

// exiv2 reads through QFile: the same paths reach it on every system, wide ones on Windows
// included, and the file is only ever opened for reading. Past its budget it throws, as exiv2
// does for damage it finds itself.
class ExivFile final : public Exiv2::BasicIo
{
public:
    explicit ExivFile(const QString &path)
        : m_file(path), m_path(QFile::encodeName(path).toStdString())
    {}
    ~ExivFile() override { close(); }

    // exiv2 opens and closes a file to tell its kind, and again to read it: the file stays open
    // in between.
    int open() override
    {
        m_eof = false;
        if (m_file.isOpen()) {
            m_open = m_file.seek(0);
        } else {
            m_open = m_file.open(QIODevice::ReadOnly);
            m_error = m_open ? 0 : 1;
            // Asked for at every read: once from the system is enough.
            m_size = m_open ? m_file.size() : 0;
        }
        return m_open ? 0 : 1;
    }
    int close() override
    {
        munmap();
        m_open = false;
        return 0;
    }
    long write(const Exiv2::byte *, long) override { return 0; }
    long write(Exiv2::BasicIo &) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    Exiv2::DataBuf read(long count) override
    {
        spend();
        // A length the file cannot hold is damage: no allocation of what a tag claims.
        if (count < 0 || quint64(count) > size())
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        Exiv2::DataBuf buffer(count);
        const long got = read(buffer.pData_, count);
        if (got < 0)
            throw Exiv2::Error(Exiv2::kerInputDataReadFailed);
        buffer.size_ = got;
        return buffer;
    }
    long read(Exiv2::byte *buffer, long count) override
    {
        spend();
        if (count <= 0)
            return 0;
        const qint64 got = m_file.read(reinterpret_cast<char *>(buffer), count);
        if (got < 0) {
            m_error = 1;
            return 0;
        }
        if (got < count)
            m_eof = true;
        return long(got);
    }
    int getb() override
    {
        spend();
        char byte = 0;
        if (!m_file.getChar(&byte)) {
            m_eof = true;
            return EOF;
        }
        return static_cast<unsigned char>(byte);
    }
    void transfer(Exiv2::BasicIo &) override
    {
        throw Exiv2::Error(Exiv2::kerFailedToMapFileForReadWrite);
    }
    int seek(long offset, Position from) override
    {
        spend();
        qint64 base = 0;
        if (from == cur)
            base = m_file.pos();
        else if (from == end)
            base = m_size;
        // Past the end is as far as a damaged offset gets: nothing is read there.
        const qint64 to = base + offset;
        if (to < 0 || to > m_size || !m_file.seek(to))
            return 1;
        m_eof = false;
        return 0;
    }
    Exiv2::byte *mmap(bool writable) override
    {
        spend();
        if (writable)
            throw Exiv2::Error(Exiv2::kerFailedToMapFileForReadWrite);
        if (!m_map)
            m_map = m_file.map(0, m_size);
        if (!m_map)
            throw Exiv2::Error(Exiv2::kerCallFailed, m_path, m_file.errorString().toStdString(),
                               "map");
        return m_map;
    }
    int munmap() override
    {
        if (m_map)
            m_file.unmap(m_map);
        m_map = nullptr;
        return 0;
    }
    long tell() const override
    {
        spend();
        return long(m_file.pos());
    }
    size_t size() const override { return size_t(m_size); }
    bool isopen() const override { return m_open; }
    int error() const override { return m_error; }
    bool eof() const override
    {
        spend();
        return m_eof;
    }
    std::string path() const override { return m_path; }
#ifdef EXV_UNICODE_PATH
    std::wstring wpath() const override
    {
        return m_file.fileName().toStdWString();
    }
#endif

private:
    void spend() const
    {
        if (++m_calls > callBudget)
            throw Exiv2::Error(Exiv2::kerCorruptedMetadata);
    }

    QFile m_file;
    std::string m_path;
    mutable qint64 m_calls = 0;
    qint64 m_size = 0;
    uchar *m_map = nullptr;
    bool m_open = false;
    int m_error = 0;
    bool m_eof = false;
};

// TagLib reads through QFile too, for the same reasons. Past its budget the file reads as ended:
// TagLib is not written for exceptions.
class TagLibFile final : public TagLib::IOStream
{
public:
    explicit TagLibFile(const QString &path) : m_file(path), m_name(QFile::encodeName(path))
    {
        if (m_file.open(QIODevice::ReadOnly))
            m_size = m_file.size();
    }

    TagLib::FileName name() const override { return m_name.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        if (spent())
            return {};
        const qint64 left = std::max<qint64>(0, m_size - m_file.pos());
        TagLib::ByteVector block(uint(std::min<qint64>(qint64(length), left)), 0);
        const qint64 got = m_file.read(block.data(), block.size());
        block.resize(uint(std::max<qint64>(got, 0)));
        return block;
    }
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_file.isOpen(); }
    void seek(long offset, Position from) override
    {
        if (spent()) {
            m_file.seek(m_size);
            return;
        }
        qint64 base = 0;
        if (from == Current)
            base = m_file.pos();
        else if (from == End)
            base = m_size;
        m_file.seek(std::clamp<qint64>(base + offset, 0, m_size));
    }
    void clear() override {}
    long tell() const override { return long(m_file.pos()); }
    long length() override
    {
        return long(std::min<qint64>(m_size, std::numeric_limits<long>::max()));
    }
    void truncate(long) override {}

private:
    bool spent() { return ++m_calls > callBudget; }

    QFile m_file;
    QByteArray m_name;
    qint64 m_size = 0;
    qint64 m_calls = 0;
};

// The number its leading digits (at most nine) make, with where they end; -1 for none. By hand
// rather than through a regular expression: the tags are read on threads that end, and on
// Windows a thread that matched one fails as it ends.
std::pair<int, qsizetype> leadingDigits(QStringView text, qsizetype from = 0)
{
    int value = 0;
    qsizetype at = from;
    while (at < text.size() && at - from < 9 && text[at].isDigit() && text[at].unicode() < 128)
        value = value * 10 + (text[at++].unicode() - u'0');
    return {at > from ? value : -1, at};
}

// "2024:05:01 10:20:30", the form every EXIF time is written in.
QDateTime exifTime(const QString &written, const QString &subSeconds, const QString &offset)
{
    // Read by hand: Qt's parser of date formats took a seventh of the time of reading a photo.
    if (written.size() < 19)
        return {};
    int parts[6] = {};
    for (int i = 0; i < 6; ++i) {
        const qsizetype at = i == 0 ? 0 : 2 + 3 * i;
        const qsizetype length = i == 0 ? 4 : 2;
        const auto [value, end] = leadingDigits(QStringView(written).first(at + length), at);
        if (end != at + length || (i > 0 && written[at - 1] != (i == 3 ? u' ' : u':')))
            return {};
        parts[i] = value;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    const QTime clock(parts[3], parts[4], parts[5]);
    if (!date.isValid() || !clock.isValid())
        return {};
    QDateTime time(date, clock);
    // A camera that names no offset kept the local time: so it is read, and so it sorts beside
    // the files' own times.
    if (offset.size() == 6 && (offset[0] == u'+' || offset[0] == u'-') && offset[3] == u':') {
        const auto [hours, hoursEnd] = leadingDigits(offset, 1);
        const auto [minutes, minutesEnd] = leadingDigits(offset, 4);
        if (hoursEnd == 3 && minutesEnd == 6)
            time = QDateTime(date, clock, Qt::OffsetFromUTC,
                             (offset[0] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60));
    }
    // Sub-seconds are the digits of a decimal fraction: "5" is half a second.
    const QString digits = subSeconds.left(leadingDigits(subSeconds.left(3)).second);
    if (!digits.isEmpty())
        time = time.addMSecs(QString(digits + u"00").left(3).toInt());
    return time;
}

// The kinds of file a camera or a phone writes. Not the video containers exiv2 also reads:
// their parsers are the least kept, and one of them loops on a damaged file.
bool isPhotoType(int type)
{
    using namespace Exiv2::ImageType;
    for (const int photo : {jpeg, crw, tiff, mrw, png, cr2, raf, orf, jp2, rw2, bmff, webp})
        if (type == photo)
            return true;
    return false;
}

void readPhoto(const QString &path, MediaTags &tags)
{
    try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // exiv2 0.27 hands over in auto_ptr
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new ExivFile(path)));
#pragma GCC diagnostic pop
        if (!image.get() || !isPhotoType(image->imageType()))
            return;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        // One pass over the tags, by number first: a key's text is made only for the few that
        // may be read (looking each up by its key made every tag's key text each time).
        QString taken;
        QString subSeconds;
        QString offset;
        bool makerNote = false;
        for (const Exiv2::Exifdatum &datum : exif) {
            QString *into = nullptr;
            const char *group = "Photo";
            switch (datum.tag()) {
            case 0x010f:
                into = &tags.make;
                group = "Image";
                break;
            case 0x0110:
                into = &tags.model;
                group = "Image";
                break;
            case 0x9003:
                into = &taken;
                break;
            case 0x9291:
                into = &subSeconds;
                break;
            case 0x9011:
                into = &offset;
                break;
            case 0xa434:
                into = &tags.lens;
                break;
            case 0x927c:
                makerNote = makerNote || datum.groupName() == "Photo";
                continue;
            default:
                continue;
            }
            if (datum.groupName() == group)
                *into = QString::fromStdString(datum.toString()).trimmed();
        }
        tags.taken = exifTime(taken, subSeconds, offset);
        if (tags.lens.isEmpty() && makerNote) {
            // The maker's own note names the lens where the standard tag does not.
            const auto lens = Exiv2::lensName(exif);
            if (lens != exif.end())
                tags.lens = QString::fromStdString(lens->print(&exif)).trimmed();
        }
    } catch (const std::exception &) {
        // Not an image exiv2 knows, or a damaged one: what was read so far stands.
    }
}

QString fromTagLib(const TagLib::String &value)
{
    return QString::fromStdString(value.to8Bit(true)).trimmed();
}

// The first number of "3/12" or "3".
int leadingNumber(const TagLib::String &value)
{
    return std::max(0, leadingDigits(fromTagLib(value)).first);
}

void readMusic(const QString &path, MediaTags &tags)
{
    try {
        TagLibFile stream(path);
        if (!stream.isOpen())
            return;
        const TagLib::FileRef file(&stream, false);
        if (file.isNull() || !file.tag())
            return;
        const TagLib::Tag *tag = file.tag();
        tags.title = fromTagLib(tag->title());
        tags.artist = fromTagLib(tag->artist());
        tags.album = fromTagLib(tag->album());
        tags.track = int(std::min<uint>(tag->track(), 999'999'999));
        tags.year = int(std::min<uint>(tag->year(), 999'999'999));
        const TagLib::PropertyMap properties = file.file()->properties();
        const auto disc = properties.find("DISCNUMBER");
        if (disc != properties.end() && !disc->second.isEmpty())
            tags.disc = leadingNumber(disc->second.front());
    } catch (const std::exception &) {
    }
}

} // namespace

QString MediaTags::camera() const
{
    // "NIKON CORPORATION" and "NIKON D750" give "NIKON D750".
    const QString maker = make.section(u' ', 0, 0);
    if (make.isEmpty() || model.startsWith(maker, Qt::CaseInsensitive))
        return model.isEmpty() ? make : model;
    return model.isEmpty() ? make : make + u' ' + model;
}

MediaTags readMediaTags(const QString &path, MediaKinds kinds)
{
    setUpLibraries();
    MediaTags tags;
    if (kinds & MediaKind::Photo)
        readPhoto(path, tags);
    if (kinds & MediaKind::Music)
        readMusic(path, tags);
    return tags;
}

} // namespace torvane
