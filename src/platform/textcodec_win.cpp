#include "textcodec.h"

#include <windows.h>

#include <climits>

namespace torvane {

namespace {

// The Windows code page of an encoding's name (upper case), or 0 where Windows has none.
UINT codePageOf(const QByteArray &name)
{
    static const struct
    {
        const char *name;
        UINT page;
    } named[] = {
        {"EUC-JP", 20932}, {"ISO-2022-JP", 50220}, {"EUC-KR", 51949},    {"KS_C_5601-1987", 949},
        {"GB2312", 936},   {"GBK", 936},           {"GB18030", 54936},   {"BIG5", 950},
        {"KOI8-R", 20866}, {"KOI8-U", 21866},      {"MACINTOSH", 10000}, {"X-MAC-JAPANESE", 10001},
        {"UTF-7", 65000},  {"ISO-2022-KR", 50225}, {"LATIN-1", 28591},
    };
    bool ok = false;
    UINT page = 0;
    if (name.startsWith("CP"))
        page = name.sliced(2).toUInt(&ok);
    else if (name.startsWith("WINDOWS-"))
        page = name.sliced(8).toUInt(&ok);
    else if (name.startsWith("IBM"))
        page = name.sliced(3).toUInt(&ok);
    else if (name.startsWith("ISO-8859-") || name.startsWith("ISO_8859-"))
        page = 28590 + name.sliced(9).toUInt(&ok);
    for (const auto &entry : named) {
        if (name == entry.name) {
            page = entry.page;
            ok = true;
        }
    }
    if (!ok || page == 0 || page == CP_UTF8 || !::IsValidCodePage(page))
        return 0;
    return page;
}

// Code pages whose conversions take no flags and so report nothing they cannot convert; for
// these a replacement character read, or the text not read back, tells.
bool takesNoFlags(UINT page)
{
    return (page >= 50220 && page <= 50229) || page == 52936 || page == 54936 ||
           (page >= 57002 && page <= 57011) || page == 65000 || page == 42;
}

// The Windows code pages leave some bytes without a character, and Windows reads those bytes
// as the C1 control of the same value; no defined byte of these pages is one.
bool holdsUndefinedByte(UINT page, const QString &text)
{
    if (page < 1250 || page > 1258)
        return false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return true;
    }
    return false;
}

} // namespace

QByteArray TextCodec::systemCodeSetName()
{
    // The ANSI code page: 932 on a Japanese Windows, 65001 where the user chose UTF-8.
    const UINT page = ::GetACP();
    if (page == CP_UTF8)
        return "UTF-8";
    return "CP" + QByteArray::number(page);
}

bool TextCodec::converterKnows(const QByteArray &name)
{
    return codePageOf(name) != 0;
}

bool TextCodec::converterSwapsPcControls(const QByteArray &)
{
    return false;
}

std::optional<QString> TextCodec::converterDecode(QByteArrayView bytes) const
{
    const UINT page = codePageOf(m_name);
    if (bytes.isEmpty())
        return QString();
    if (page == 0 || bytes.size() > INT_MAX)
        return std::nullopt;
    const DWORD flags = takesNoFlags(page) ? 0 : MB_ERR_INVALID_CHARS;
    const int size = int(bytes.size());
    const int units = ::MultiByteToWideChar(page, flags, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    QString text(units, Qt::Uninitialized);
    if (::MultiByteToWideChar(page, flags, bytes.data(), size,
                              reinterpret_cast<wchar_t *>(text.data()), units) != units)
        return std::nullopt;
    if ((flags == 0 && text.contains(QChar::ReplacementCharacter)) ||
        holdsUndefinedByte(page, text))
        return std::nullopt;
    return text;
}

std::optional<QByteArray> TextCodec::converterEncode(QStringView text) const
{
    const UINT page = codePageOf(m_name);
    if (text.isEmpty())
        return QByteArray();
    if (page == 0 || text.size() > INT_MAX)
        return std::nullopt;
    // No best-fit letters ("é" as "e"), and every character the page lacks reported.
    const bool strict = !takesNoFlags(page);
    const DWORD flags = strict ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL usedDefault = FALSE;
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int units = int(text.size());
    const int size = ::WideCharToMultiByte(page, flags, wide, units, nullptr, 0, nullptr,
                                           strict ? &usedDefault : nullptr);
    if (size <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (::WideCharToMultiByte(page, flags, wide, units, bytes.data(), size, nullptr,
                              strict ? &usedDefault : nullptr) != size ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

} // namespace torvane
