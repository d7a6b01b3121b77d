#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <langinfo.h>

namespace torvane {

namespace {

constexpr auto strictFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// The Windows code pages leave some bytes without a character; ICU's tables give those bytes
// the C1 control of the same value instead. No defined byte of these pages is a C1 control.
bool isWindowsCodePage(const char *converterName)
{
    return converterName && qstrnicmp(converterName, "windows-125", 11) == 0;
}

bool holdsC1Control(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return true;
    }
    return false;
}

// ICU's Shift_JIS tables follow IBM's PC convention for three control codes: the bytes 0x1A,
// 0x1C and 0x7F are read as U+001C, U+007F and U+001A. Windows, and everyone else, read each
// as itself.
bool swapsPcControls(const char *name)
{
    QStringDecoder decoder(name, strictFlags);
    const QString text = decoder(QByteArrayView("\x1a\x1c\x7f", 3));
    return text == u"\x1c\x7f\x1a";
}

void permuteControls(QString &text, char16_t a, char16_t b, char16_t c)
{
    // a -> b -> c -> a
    if (!text.contains(QChar(a)) && !text.contains(QChar(b)) && !text.contains(QChar(c)))
        return;
    for (QChar &ch : text) {
        if (ch == QChar(a))
            ch = QChar(b);
        else if (ch == QChar(b))
            ch = QChar(c);
        else if (ch == QChar(c))
            ch = QChar(a);
    }
}

// ISO-2022-JP may end a line in JIS-Roman, but text must end in ASCII: the bytes that follow
// are read as ASCII.
bool endsInJisRoman(const char *converterName, const QByteArray &bytes)
{
    if (!converterName || qstrnicmp(converterName, "ISO-2022-JP", 11) != 0)
        return false;
    const qsizetype at = bytes.lastIndexOf("\x1b(");
    return at >= 0 && at + 2 < bytes.size() && bytes[at + 2] != 'B';
}

} // namespace

QByteArray TextCodec::systemCodeSetName()
{
    // Qt sets the locale from the environment at start; without an application object the C
    // locale is in force, and Qt treats file names as UTF-8 then too.
    const char *codeset = ::nl_langinfo(CODESET);
    const QByteArray name(codeset ? codeset : "");
    if (name.isEmpty() || name == "ANSI_X3.4-1968")
        return "UTF-8";
    return name;
}

bool TextCodec::converterKnows(const QByteArray &name)
{
    return QStringDecoder(name.constData(), strictFlags).isValid() &&
           QStringEncoder(name.constData(), strictFlags).isValid();
}

bool TextCodec::converterSwapsPcControls(const QByteArray &name)
{
    return swapsPcControls(name.constData());
}

std::optional<QString> TextCodec::converterDecode(QByteArrayView bytes) const
{
    QStringDecoder decoder(m_name.constData(), strictFlags);
    QString text = decoder(bytes);
    if (decoder.hasError() || (isWindowsCodePage(decoder.name()) && holdsC1Control(text)))
        return std::nullopt;
    if (m_pcControls)
        permuteControls(text, u'\x1c', u'\x1a', u'\x7f');
    return text;
}

std::optional<QByteArray> TextCodec::converterEncode(QStringView text) const
{
    QString input = text.toString();
    if (m_pcControls)
        permuteControls(input, u'\x1a', u'\x1c', u'\x7f');
    // Qt never tells ICU that the text has ended, so a stateful encoder (ISO-2022-JP, UTF-7)
    // keeps back its shift to the initial state or its last bits. A line end makes it give
    // them; the line end is taken off again.
    QStringEncoder encoder(m_name.constData(), strictFlags);
    QByteArray bytes = encoder(input + u'\n');
    const QByteArray lineEnd = QStringEncoder(m_name.constData(), strictFlags)(u"\n");
    if (encoder.hasError() || lineEnd.isEmpty() || !bytes.endsWith(lineEnd))
        return std::nullopt;
    bytes.chop(lineEnd.size());
    if (endsInJisRoman(encoder.name(), bytes))
        bytes += "\x1b(B";
    return bytes;
}

} // namespace torvane
