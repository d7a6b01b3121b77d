/*
 * Writes tiny photo and music files from fixed bytes and then tags them with exiftool, id3v2 or
 * flac through runTool. The format is picked from the path's suffix, ignoring case, and each
 * function returns either an empty string or the first error it meets, from the write or from the
 * tool.
 */
#include "mediafiles.h"

#include "systemtools.h"

#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write or a failed flush counts as a failure; the file closes when it goes out of
    // scope.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return u"cannot write %1: %2"_s.arg(path, file.errorString());
    return {};
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    // Most significant byte first, as PNG stores its lengths and CRCs.
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    // The CRC of PNG (and zlib), over the type and the data.
    quint32 crc = 0xffffffff;
    for (const char byte : QByteArray(type + data)) {
        crc ^= quint8(byte);
        // Bit by bit, least significant first: 0 - (crc & 1) is all ones when the low bit is set
        // and zero otherwise, so the polynomial is XORed in only then.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
    }
    // The length counts only the data, not the type or the CRC, and the CRC is stored inverted.
    return bigEndian(quint32(data.size())) + type + data + bigEndian(~crc);
}

} // namespace

QString writePhoto(const QString &path, const QStringList &tags)
{
    QByteArray image;
    if (path.endsWith(u".png"_s, Qt::CaseInsensitive)) {
        // One grey pixel; the data is a zlib stream of a stored block.
        const QByteArray header = QByteArray::fromHex("00000001000000010800000000");
        image = QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) +
                pngChunk("IDAT", QByteArray::fromHex("78010102 00fdff 0000 00020001")) +
                pngChunk("IEND", {});
    } else {
        // A 1x1 JPEG (arithmetic coding, the smallest form).
        image = QByteArray::fromHex(
            "ffd8ffe000104a46494600010101004800480000ffdb0043000302020202020302020203030303040604"
            "0404040408060605060908 0a0a090809090a0c0f0c0a0b0e0b09090d110d0e0f101011100a0c1213121"
            "0130f101010ffc9000b080001000101011100ffcc000600101005ffda0008010100003f00d2cf20ffd9");
    }
    if (QString error = writeBytes(path, image); !error.isEmpty())
        return error;
    // With no tags exiftool never runs, and the file stays as written.
    if (tags.isEmpty())
        return {};
    // -overwrite_original keeps exiftool from leaving a backup copy beside the file.
    const ToolRun run =
        runTool({u"exiftool"_s, u"libimage-exiftool-perl"_s},
                QStringList{u"-q"_s, u"-overwrite_original"_s} + tags + QStringList{path});
    return run.ok ? QString() : run.error;
}

QString writeMusic(const QString &path, const QStringList &tags)
{
    if (path.endsWith(u".mp3"_s, Qt::CaseInsensitive)) {
        // Four frames of MPEG-1 layer III at 128 kbit/s, 44.1 kHz: silence as far as tags go.
        const QByteArray frame = QByteArray::fromHex("fffb9000") + QByteArray(413, '\0');
        // Each frame is the four header bytes and 413 zeros, 417 bytes in all, so the file is 1668
        // bytes before id3v2 adds its tags.
        if (QString error = writeBytes(path, frame.repeated(4)); !error.isEmpty())
            return error;
        const ToolRun run = runTool({u"id3v2"_s, u"id3v2"_s}, tags + QStringList{path});
        return run.ok ? QString() : run.error;
    }
    // A tenth of a second of silence as a WAV, encoded with the tags.
    const QByteArray samples(8820, '\0');
    const auto little = [](quint32 value, int size) {
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(value >> (8 * i));
        return bytes;
    };
    // The 8820 sample bytes at the byte rate of 88200 written here make a tenth of a second. The
    // RIFF size, 36 plus the data, covers "WAVE" (4), the fmt chunk with its header (8 + 16) and
    // the data header (8); for example, 36 + 8820 = 8856.
    const QByteArray wav = "RIFF" + little(36 + quint32(samples.size()), 4) + "WAVEfmt " +
                           little(16, 4) + little(1, 2) + little(1, 2) + little(44100, 4) +
                           little(88200, 4) + little(2, 2) + little(16, 2) + "data" +
                           little(quint32(samples.size()), 4) + samples;
    const QString source = path + u".wav"_s;
    if (QString error = writeBytes(source, wav); !error.isEmpty())
        return error;
    const ToolRun run = runTool({u"flac"_s, u"flac"_s}, QStringList{u"-s"_s, u"-f"_s} + tags +
                                                            QStringList{u"-o"_s, path, source});
    // The WAV beside the target is removed whether or not flac succeeded.
    QFile::remove(source);
    return run.ok ? QString() : run.error;
}
