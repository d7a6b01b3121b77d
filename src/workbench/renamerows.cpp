#include "renamerows.h"

#include "platform/filesystem.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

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

bool isPlainName(QStringView name)
{
    static const bool utf8 = fileNamesAreUtf8() && logIsUtf8();
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u < 0x20 || u == 0x7F || u == u'/' || u == u'=')
                return false;
        } else if (!utf8 || QChar::isSurrogate(u)) {
            return false;
        }
    }
    return name.back() != u' ' && name.front().unicode() != 0xFEFF;
}

} // namespace torvane
