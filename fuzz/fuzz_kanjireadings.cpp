// Feeds arbitrary text to kanji's readings through MeCab's dictionary: any text gives valid text,
// and only its Japanese changes: what is not kanji or kana comes back as it was, in its place.

#include "readings/kanjireadings.h"

#include <QList>

#include <cstdint>
#include <cstdlib>

using namespace torvane;

namespace {

QString withoutJapanese(const QString &text)
{
    QString rest;
    for (const char32_t c : text.toUcs4()) {
        // The CJK blocks, kana and their marks (a 々 may come back as the kanji it repeats).
        const bool japanese = (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
                              (c >= 0x20000 && c <= 0x3FFFF);
        if (!japanese)
            rest += QString::fromUcs4(&c, 1);
    }
    return rest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const KanjiReadings *const readings = installedKanjiReadings();
    if (!readings)
        std::abort(); // a fuzz run without the dictionary would try nothing
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString read = readings->read(text);
    if (!read.isValidUtf16())
        std::abort();
    if (withoutJapanese(read) != withoutJapanese(text))
        std::abort();
    return 0;
}
