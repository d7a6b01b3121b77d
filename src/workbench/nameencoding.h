#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace torvane {

// The encodings a name may have been written in elsewhere and arrived in as the wrong one: an
// archive from a Japanese Windows (CP932), an old Unix system (EUC-JP), mail (ISO-2022-JP), a
// Western Windows (Latin-1, as Windows-1252), or UTF-8 that was read as Latin-1 and written as
// UTF-8 again ("cafÃ©"). Guess: the one the folder's names fit best.
enum class NameEncoding : quint8 { Guess, Cp932, EucJp, Iso2022Jp, Latin1, Utf8Twice };

// The encodings a guess chooses among, in the order a tie goes.
inline constexpr NameEncoding guessedEncodings[] = {NameEncoding::Cp932, NameEncoding::EucJp,
                                                    NameEncoding::Iso2022Jp, NameEncoding::Latin1,
                                                    NameEncoding::Utf8Twice};

// The word for it, the same in presets and on the command line ("guess", "cp932", "euc-jp",
// "iso-2022-jp", "latin1", "utf8-twice"), and back; a few other spellings read too
// ("shift_jis", "sjis", "iso-8859-1").
QString nameEncodingWord(NameEncoding encoding);
std::optional<NameEncoding> nameEncodingFromWord(QStringView word);

// `text` as it reads when its bytes are taken in `from`. Text that shows no sign of that
// encoding's mistake (no byte that is not UTF-8 for CP932, EUC-JP and Latin-1; no escape for
// ISO-2022-JP; nothing that reads as UTF-8 again for UTF-8 read twice) is no candidate:
// nothing. Bytes that are not valid in `from` give nothing too.
std::optional<QString> repairedEncoding(QStringView text, NameEncoding from);

// How one encoding fits a folder's names.
struct EncodingFit
{
    NameEncoding encoding = NameEncoding::Cp932;
    qsizetype repaired = 0; // names it reads as other text
    qsizetype unread = 0;   // names with bytes that are not UTF-8 it cannot read
    int plausibility = 0;   // how much the repaired names look like names in that encoding
    QString sample;         // the first name it repairs, repaired
};

// Every encoding of guessedEncodings, best fit first: most names repaired less those left
// unread, then the most plausible.
std::vector<EncodingFit> encodingFits(const QStringList &names);

// The best of encodingFits, or Guess where no encoding repairs a name.
NameEncoding bestFit(const std::vector<EncodingFit> &fits);
inline NameEncoding guessEncoding(const QStringList &names)
{
    return bestFit(encodingFits(names));
}

} // namespace torvane
