#pragma once

#include <QString>

#include <memory>

namespace torvane {

// Whether the text holds a kanji (or a sign that stands for one, such as 々 and ヶ in 霞ヶ関):
// text without one needs no dictionary.
bool holdsKanji(QStringView text);

// Kanji's readings from a MeCab dictionary of the IPAdic kind (UTF-8): the text is cut into
// words, and each word that holds a kanji is written as its reading in katakana (東京タワーの写真
// as トウキョウタワーの写真); every other character stays as it is. The dictionary is mapped once
// and read from any number of threads at a time.
class KanjiReadings
{
public:
    // The dictionary in `folder` (dicrc, sys.dic, unk.dic, matrix.bin, char.bin); null, with
    // the reason in `problem`, if it cannot be read.
    static std::unique_ptr<KanjiReadings> open(const QString &folder, QString *problem = nullptr);
    ~KanjiReadings();
    KanjiReadings(const KanjiReadings &) = delete;
    KanjiReadings &operator=(const KanjiReadings &) = delete;

    QString read(QStringView text) const;

private:
    struct Dictionary;
    explicit KanjiReadings(std::unique_ptr<Dictionary> dictionary);
    QString parsed(QStringView words) const;
    std::unique_ptr<Dictionary> m_dictionary;
};

// The dictionary that comes with the program: $TORVANE_KANJI_DICTIONARY if set, else the folder
// the build names (a relative one is in the program's folder).
QString kanjiDictionaryFolder();

// That dictionary, opened on the first call; null if it cannot be: text with kanji then keeps
// them, and the window and the command line say so (Messages::noKanjiDictionary).
const KanjiReadings *installedKanjiReadings();

} // namespace torvane
