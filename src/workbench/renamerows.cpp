#include "renamerows.h"

#include "platform/filesystem.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace torvane {

namespace {

// Whether `text` at `at` spells `word` (ASCII lower case) in any letter case. No character
// outside ASCII folds to these letters, so a look at ASCII alone is the whole test; a preview
// asks it of every name of a folder.
bool spellsAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = text[at + k].unicode();
        if (c >= 0x80 || char(c | 0x20) != word[k])
            return false;
    }
    return true;
}

} // namespace

bool isSkippedAsLog(QStringView formerName)
{
    using namespace Qt::StringLiterals;
    const qsizetype n = formerName.size();
    if (n < 3 || !spellsAt(formerName, n - 3, "log"_L1))
        return false;
    for (qsizetype at = 0; at + 6 <= n; ++at) {
        if (spellsAt(formerName, at, "rename"_L1))
            return true;
    }
    return false;
}

bool rowNeedsRename(bool ticked, QStringView formerName, QStringView newName)
{
    return ticked && newName != formerName && !isSkippedAsLog(formerName);
}

bool namesValid(QStringView formerName, QStringView newName)
{
    return isValidFileName(formerName) && isValidFileName(newName) && !isLogName(newName);
}

namespace {

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F;
}

} // namespace

bool refusedByWindows(char16_t u)
{
    // A switch, not a search of a string: the preview asks this of every character it shows.
    switch (u) {
    case u'\\':
    case u':':
    case u'*':
    case u'?':
    case u'"':
    case u'<':
    case u'>':
    case u'|':
        return true;
    default:
        return false;
    }
}

bool isAwkwardName(QStringView name)
{
    if (name.isEmpty())
        return false;
    if (name.back() == u' ' || name.back() == u'.')
        return name != u"." && name != u"..";
    // Such characters are all ASCII: a table of them, as the preview asks this of every name.
    static const std::array<bool, 0x80> awkward = [] {
        std::array<bool, 0x80> table{};
        for (char16_t u = 0; u < 0x80; ++u)
            table[u] = isControl(u) || refusedByWindows(u);
        return table;
    }();
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() < 0x80 && awkward[c.unicode()]; });
}

QString portableName(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (isControl(u))
            out += u' ';
        else if (refusedByWindows(u))
            out += QChar(char16_t(u + fullWidthOffset));
        else
            out += c;
    }
    while (!out.isEmpty() && (out.back() == u' ' || out.back() == u'.'))
        out.chop(1);
    return out;
}

bool isPlainName(QStringView name)
{
    static const bool utf8 = fileNamesAreUtf8() && logIsUtf8();
    const qsizetype n = name.size();
    if (n == 0 || name == u"." || name == u"..")
        return false;
    const char16_t *p = name.utf16();
    qsizetype i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Eight units a step while they are ASCII, the last eight read again where the length is
    // no multiple of eight: a preview asks this of every new name.
    if (n >= 8) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i space = _mm_set1_epi16(0x20);
        const __m128i del = _mm_set1_epi16(0x7F);
        const __m128i slash = _mm_set1_epi16(u'/');
        const __m128i equals = _mm_set1_epi16(u'=');
        while (i < n) {
            const qsizetype at = std::min(i, n - 8);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + at));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero)) != 0xFFFF)
                break;
            // Signed comparison is right for ASCII.
            const __m128i bad =
                _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(v, space), _mm_cmpeq_epi16(v, del)),
                             _mm_or_si128(_mm_cmpeq_epi16(v, slash), _mm_cmpeq_epi16(v, equals)));
            if (_mm_movemask_epi8(bad) != 0)
                return false;
            i = at + 8;
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t u = p[i];
        if (u < 0x80) {
            if (u < 0x20 || u == 0x7F || u == u'/' || u == u'=')
                return false;
        } else if (!utf8 || QChar::isSurrogate(u)) {
            return false;
        }
    }
    if (p[n - 1] == u' ' || p[0] == 0xFEFF)
        return false;
    // Where printable names can still be refused, the system's own rule decides.
    static const bool refusesPrintable = refusesPrintableNames();
    return !refusesPrintable || isValidFileName(name);
}

} // namespace torvane
