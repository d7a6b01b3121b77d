// Feeds arbitrary bytes to the decoding of file names: every name must come back as its very
// bytes, be shown as valid text, and be a name exactly when the file system would take it.

#include "platform/filesystem.h"
#include "platform/textcodec.h"

#include <cstdint>
#include <cstdlib>

using namespace torvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = decodeUtf8KeepingBytes(bytes);
    if (encodeUtf8KeepingBytes(name) != bytes)
        std::abort();
    if (holdsKeptBytes(name) == bytes.isValidUtf8())
        std::abort();
    if (bytes.isValidUtf8() && !bytes.startsWith("\xef\xbb\xbf") &&
        name != QString::fromUtf8(bytes))
        std::abort();
    if (!showKeptBytes(name).isValidUtf16())
        std::abort();
    const TextCodec log = TextCodec::system().keepingBytes();
    if (log.isUtf8() && log.encode(name) != bytes.toByteArray())
        std::abort();
    const bool wouldTake = !bytes.isEmpty() && bytes != "." && bytes != ".." &&
                           !bytes.contains('/') && !bytes.contains('\0');
    if (isValidFileName(name) != wouldTake)
        std::abort();
    return 0;
}
