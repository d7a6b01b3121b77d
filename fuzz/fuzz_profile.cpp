// Feeds arbitrary bytes to the rename log reader as a log file, then writes an entry into it and
// checks that the entry reads back, also after the bytes are parsed afresh.

#include "renamelog/profile.h"

#include <cstdint>
#include <cstdlib>

using namespace torvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // As logs read and write it: names that are not UTF-8 kept as their bytes.
    const TextCodec codec = TextCodec::system().keepingBytes();
    ProfileText text(bytes, codec);
    for (const ProfileText::Pair &pair : text.entries(u"renames"))
        text.find(u"renames", pair.key);

    // A key taken from the input itself: its last line, when it is text.
    const qsizetype lastLine = bytes.lastIndexOf('\n') + 1;
    const auto fromInput = codec.decode(QByteArrayView(bytes).sliced(lastLine));
    const QString key = fromInput && !fromInput->trimmed().isEmpty()
                            ? *fromInput
                            : QStringLiteral("/fuzz/00001.Jpg");
    const QString value = QStringLiteral("/fuzz/写真 a=b.jpg");
    ProfileText::Edit edit;
    if (text.planPut(u"renames", key, value, ProfileText::PutMode::Replace, edit) !=
        ProfileText::Refusal::None)
        return 0;
    text.apply(edit);
    const auto found = text.find(u"renames", key);
    if (!found || text.value(*found) != value)
        std::abort();
    const auto written = text.fileBytes();
    if (!written)
        return 0;
    const ProfileText reread(*written, codec);
    const auto again = reread.find(u"renames", key);
    if (!again || reread.value(*again) != value)
        std::abort();
    return 0;
}
