#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace torvane {

// Text that must come back as the very bytes it was read from (file names, rename logs) but need
// not be valid UTF-8: each byte outside a valid UTF-8 sequence is kept as the lone surrogate
// U+DC80..U+DCFF of its value, which valid UTF-8 never decodes to, and is written back as that
// byte.
QString decodeUtf8KeepingBytes(QByteArrayView bytes);
// The bytes such text was read from. Other lone surrogates, which no reading makes, are written
// as U+FFFD is.
QByteArray encodeUtf8KeepingBytes(QStringView text);
// Whether the text is whole UTF-16, as QStringView::isValidUtf16, but at a glance where no unit
// is a surrogate (most names): checks that run for every name of a folder use it.
bool isWholeText(QStringView text);
// Whether the text holds a kept byte.
bool holdsKeptBytes(QStringView text);
// The text for people: each kept byte as "\xE9", any other lone surrogate as "\uD800".
QString showKeptBytes(const QString &text);

// A character encoding for text files: the system's (the locale's code set on Linux, the ANSI
// code page on Windows) or one named by a file, such as Shift_JIS. Conversions are strict: bytes
// that are not valid, or characters the encoding cannot hold, give no result instead of
// replacement characters.
class TextCodec
{
public:
    // The system text codec, used for rename logs and for pages that do not name their encoding.
    static TextCodec system();
    // A codec by its IANA or platform name ("UTF-8", "Shift_JIS", "EUC-JP", "windows-1252", ...);
    // nothing when the platform does not know the name.
    static std::optional<TextCodec> forName(const QByteArray &name);

    // The canonical name, upper case ("UTF-8", "SHIFT_JIS", ...).
    QByteArray name() const { return m_name; }
    bool isUtf8() const { return m_utf8; }
    // The same codec, where it is UTF-8, reading and writing bytes outside valid UTF-8 as they
    // are (decodeUtf8KeepingBytes): for text made of file names.
    TextCodec keepingBytes() const;

    std::optional<QString> decode(QByteArrayView bytes) const;
    std::optional<QByteArray> encode(QStringView text) const;
    // Whether encode() gives a result; cheaper where the answer is plain (UTF-8, printable ASCII).
    bool canEncode(QStringView text) const;

private:
    TextCodec(QByteArray name, bool utf8, bool pcControls = false)
        : m_name(std::move(name)), m_utf8(utf8), m_pcControls(pcControls)
    {}

    // The name of the system's code set, as the platform reports it.
    static QByteArray systemCodeSetName();
    // The platform's converters for byte encodings other than UTF-8 (ICU through Qt on Linux,
    // the code pages on Windows): whether one knows `name`, and whether it reads three control
    // codes as IBM's PC convention has them (see m_pcControls).
    static bool converterKnows(const QByteArray &name);
    static bool converterSwapsPcControls(const QByteArray &name);
    // Strict conversions through that converter: nothing where a byte or a character does not
    // convert.
    std::optional<QString> converterDecode(QByteArrayView bytes) const;
    std::optional<QByteArray> converterEncode(QStringView text) const;

    QByteArray m_name;
    bool m_utf8 = false;
    bool m_pcControls = false; // the converter swaps three control codes; see textcodec_posix.cpp
    bool m_keepBytes = false;
};

} // namespace torvane
