#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>

namespace torvane {

namespace {

bool isUtf8Name(const QByteArray &upper)
{
    return upper == "UTF-8" || upper == "UTF8";
}

// Names that pages use for encodings whose everyday form is a superset (as browsers read them).
QByteArray platformName(const QByteArray &upper)
{
    if (upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "X-SJIS" ||
        upper == "MS_KANJI" || upper == "CSSHIFTJIS" || upper == "WINDOWS-31J")
        return "CP932";
    if (upper == "ISO-8859-1" || upper == "LATIN1" || upper == "US-ASCII" || upper == "ASCII")
        return "WINDOWS-1252";
    return upper;
}

class Iconv
{
public:
    Iconv(const char *to, const char *from) : m_cd(::iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            ::iconv_close(m_cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Strict: any byte sequence the source encoding does not allow, or character the target
    // cannot hold, fails the whole conversion.
    std::optional<QByteArray> convert(QByteArrayView input)
    {
        QByteArray out;
        out.resize(input.size() * 2 + 16);
        char *in = const_cast<char *>(input.data());
        size_t inLeft = size_t(input.size());
        char *dst = out.data();
        size_t outLeft = size_t(out.size());
        while (inLeft > 0) {
            if (::iconv(m_cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
                continue;
            if (errno != E2BIG)
                return std::nullopt;
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = size_t(out.size() - used);
        }
        // Flush any shift state (ISO-2022-JP and friends).
        for (;;) {
            if (::iconv(m_cd, nullptr, nullptr, &dst, &outLeft) != size_t(-1))
                break;
            if (errno != E2BIG)
                return std::nullopt;
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            outLeft = size_t(out.size() - used);
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t m_cd;
};

} // namespace

TextCodec TextCodec::system()
{
    // Qt sets the locale from the environment at start; without an application object the C
    // locale is in force, and Qt treats file names as UTF-8 then too.
    const char *codeset = ::nl_langinfo(CODESET);
    const QByteArray upper = QByteArray(codeset ? codeset : "").toUpper();
    if (upper.isEmpty() || isUtf8Name(upper) || upper == "ANSI_X3.4-1968")
        return TextCodec("UTF-8", true);
    if (auto codec = forName(upper))
        return *codec;
    return TextCodec("UTF-8", true);
}

std::optional<TextCodec> TextCodec::forName(const QByteArray &name)
{
    const QByteArray upper = name.trimmed().toUpper();
    if (upper.isEmpty())
        return std::nullopt;
    if (isUtf8Name(upper))
        return TextCodec("UTF-8", true);
    const QByteArray platform = platformName(upper);
    if (!Iconv("UTF-16LE", platform.constData()).valid())
        return std::nullopt;
    return TextCodec(platform, false);
}

std::optional<QString> TextCodec::decode(QByteArrayView bytes) const
{
    if (m_utf8) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    Iconv cd("UTF-16LE", m_name.constData());
    const auto utf16 = cd.convert(bytes);
    if (!utf16)
        return std::nullopt;
    return QString(reinterpret_cast<const QChar *>(utf16->constData()), utf16->size() / 2);
}

std::optional<QByteArray> TextCodec::encode(QStringView text) const
{
    if (m_utf8) {
        QStringEncoder encoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        QByteArray bytes = encoder(text);
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }
    Iconv cd(m_name.constData(), "UTF-16LE");
    return cd.convert(
        QByteArrayView(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
}

} // namespace torvane
