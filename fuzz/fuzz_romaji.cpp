// Feeds arbitrary names to the romaji form, whose kanji go through MeCab's dictionary: any name
// gives valid text, and a name without Japanese in it comes back as it was.

#include "platform/textcodec.h"
#include "workbench/textforms.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace torvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = decodeUtf8KeepingBytes(
        QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QString romaji = convertedText(name, ConvertForm::Romaji);
    if (!romaji.isValidUtf16() && name.isValidUtf16())
        std::abort();
    const bool japanese = std::any_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x3000 || c.isSurrogate();
    });
    if (!japanese && romaji != name)
        std::abort();
    return 0;
}
