// Feeds arbitrary files to the reading of photo and music tags: whatever a file holds, the
// reading must end, within the file's own bounds, and give a date only where one is valid.

#include "mediatags/mediatags.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace torvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The libraries read files: each input is one, named without a suffix so that both take
    // its kind from its bytes.
    static const QTemporaryDir folder;
    static const QString path = folder.filePath(QStringLiteral("input"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    const MediaTags tags = readMediaTags(path, MediaKind::Photo | MediaKind::Music);
    if (!tags.taken.isNull() && !tags.taken.isValid())
        std::abort();
    if (tags.track < 0 || tags.disc < 0 || tags.year < 0)
        std::abort();
    return 0;
}
