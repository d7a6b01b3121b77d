#pragma once

#include <QString>

#include <array>

namespace torvane {

// What a Convert rule makes of the text:
// - FixEncoding reads its bytes as the encoding they were written in (repairedEncoding);
// - Portable takes away what other systems refuse (portableName);
// - Nfc and Nfkc: the Unicode normal forms (a name from a Mac holds が as か and a separate
//   sound mark: the same on screen, apart in a sort and a search);
// - HalfWidth: full-width letters, digits, signs and blanks as their ASCII forms;
// - FullWidthKana: half-width katakana as full-width, each sound mark joined to its kana;
// - Katakana, Hiragana: one kana script as the other (half-width katakana too, as full-width
//   hiragana);
// - Ascii: Latin letters without their accents (é to e), and letters such as ß and ø spelled
//   out in ASCII; other scripts stay as they are;
// - Romaji: kana (either script, either width) in Hepburn romanization, long vowels written once
//   as on a passport (ラーメン to ramen); words with kanji through their readings in the
//   dictionary (installedKanjiReadings), kanji it lacks as they are; other text as it is.
enum class ConvertForm {
    FixEncoding,
    Portable,
    Nfc,
    Nfkc,
    HalfWidth,
    FullWidthKana,
    Katakana,
    Hiragana,
    Ascii,
    Romaji
};

// The forms' words in presets and on the command line, in the order of ConvertForm.
inline constexpr std::array<QStringView, 10> convertFormWords{
    u"fix-encoding",   u"portable", u"nfc",      u"nfkc",  u"halfwidth",
    u"fullwidth-kana", u"katakana", u"hiragana", u"ascii", u"romaji"};

// `text` in one of the forms other than FixEncoding, which needs the encoding.
QString convertedText(QStringView text, ConvertForm form);

} // namespace torvane
