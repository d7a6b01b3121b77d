#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace torvane {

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
};

} // namespace torvane
