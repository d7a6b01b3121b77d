#include "kanjireadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mecab.h>

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

namespace torvane {

namespace {

bool isKanji(char32_t c)
{
    // 々 repeats the kanji before it, 〆 and ヶ (as in 霞ヶ関) stand for one.
    return QChar::script(c) == QChar::Script_Han || c == U'々' || c == U'〆' || c == U'ヶ';
}

// The character at `at` of `text`, and in `width` how many units it takes (2 for a surrogate
// pair).
char32_t characterAt(QStringView text, qsizetype at, qsizetype *width)
{
    const QChar unit = text.at(at);
    if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(unit, text.at(at + 1));
    }
    *width = 1;
    return unit.unicode();
}

// Kanji, kana and the marks that go with them: the stretches MeCab reads as words.
bool isJapanese(char32_t c)
{
    return isKanji(c) || (c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}

// The IPAdic feature line: part of speech (four fields), conjugation (two), base form, reading,
// pronunciation. Words the dictionary does not know have no reading.
QByteArrayView readingOf(const char *feature)
{
    const char *start = feature;
    for (int field = 0; field < 7; ++field) {
        start = std::strchr(start, ',');
        if (!start)
            return {};
        ++start;
    }
    const char *end = std::strchr(start, ',');
    const QByteArrayView reading(start, end ? end - start : qsizetype(std::strlen(start)));
    return reading == "*" ? QByteArrayView() : reading;
}

// Whether UTF-8 text (a word MeCab cut out) holds a kanji.
bool holdsKanji(QByteArrayView utf8)
{
    for (qsizetype i = 0; i < utf8.size();) {
        const uchar lead = uchar(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length >= 3 && i + length <= utf8.size()) {
            char32_t c = lead & (length == 3 ? 0x0F : 0x07);
            for (int k = 1; k < length; ++k)
                c = (c << 6) | (uchar(utf8[i + k]) & 0x3F);
            if (isKanji(c))
                return true;
        }
        i += length;
    }
    return false;
}

} // namespace

struct KanjiReadings::Dictionary
{
    ~Dictionary()
    {
        MeCab::deleteTagger(tagger);
        MeCab::deleteModel(model);
    }
    MeCab::Model *model = nullptr;
    MeCab::Tagger *tagger = nullptr;

    // What was read, shared by the preview's threads and kept from one preview to the next; in
    // parts, each with its lock, so that threads seldom wait on each other. A part that grows
    // past its share starts again.
    struct Part
    {
        std::mutex lock;
        QHash<QString, QString> read;
    };
    static constexpr size_t parts = 16;
    static constexpr qsizetype partSize = 8192;
    std::array<Part, parts> cache;
};

bool holdsKanji(QStringView text)
{
    qsizetype width = 1;
    for (qsizetype i = 0; i < text.size(); i += width) {
        width = 1;
        if (text.at(i).unicode() < 0x2E80) // below every CJK block: most names are all such
            continue;
        if (isKanji(characterAt(text, i, &width)))
            return true;
    }
    return false;
}

KanjiReadings::KanjiReadings(std::unique_ptr<Dictionary> dictionary)
    : m_dictionary(std::move(dictionary))
{}

KanjiReadings::~KanjiReadings() = default;

std::unique_ptr<KanjiReadings> KanjiReadings::open(const QString &folder, QString *problem)
{
    // The dictionary's own dicrc as the settings file, so that no mecabrc of the system or the
    // user's ~/.mecabrc chooses another dictionary or output. MeCab takes UTF-8 paths (wide ones
    // on Windows).
    const QByteArray dicrc = QDir(folder).filePath(QStringLiteral("dicrc")).toUtf8();
    const QByteArray dicdir = folder.toUtf8();
    std::vector<QByteArray> args{"torvane", "-r", dicrc, "-d", dicdir};
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    auto dictionary = std::make_unique<Dictionary>();
    if (QFileInfo(folder).isDir())
        dictionary->model = MeCab::createModel(int(argv.size()), argv.data());
    if (dictionary->model)
        dictionary->tagger = dictionary->model->createTagger();
    if (!dictionary->tagger) {
        if (problem) {
            const QString why = QString::fromUtf8(MeCab::getLastError()).trimmed();
            *problem = QFileInfo(folder).isDir() ? why : QStringLiteral("no folder ") + folder;
        }
        return nullptr;
    }
    return std::unique_ptr<KanjiReadings>(new KanjiReadings(std::move(dictionary)));
}

QString KanjiReadings::parsed(QStringView words) const
{
    const QByteArray sentence = words.toUtf8();
    const std::unique_ptr<MeCab::Lattice, void (*)(MeCab::Lattice *)> lattice(
        m_dictionary->model->createLattice(), MeCab::deleteLattice);
    lattice->set_sentence(sentence.constData(), size_t(sentence.size()));
    if (!m_dictionary->tagger->parse(lattice.get()))
        return words.toString();
    QByteArray out;
    out.reserve(sentence.size() * 2);
    const char *done = sentence.constData();
    bool markAlone = false;
    for (const MeCab::Node *node = lattice->bos_node(); node; node = node->next) {
        if (node->stat != MECAB_NOR_NODE && node->stat != MECAB_UNK_NODE)
            continue;
        // What MeCab passes over between words (blanks) stays as it was.
        out.append(done, node->surface - done);
        const QByteArrayView surface(node->surface, node->length);
        const QByteArrayView reading =
            holdsKanji(surface) ? readingOf(node->feature) : QByteArrayView();
        out.append(reading.isEmpty() ? surface : reading);
        done = node->surface + node->length;
        markAlone = markAlone || surface.startsWith("々");
    }
    out.append(done, sentence.constData() + sentence.size() - done);
    // A 々 cut off from its kanji has no reading (MeCab reads 夏休み時々 as ナツヤスミ, ジ, 々):
    // read once more with the kanji written twice (時時, トキドキ). Only then: written out,
    // 日々 and 代々木 would read worse.
    if (markAlone && !words.startsWith(u'々')) {
        QString repeated = words.toString();
        for (qsizetype i = 1; i < repeated.size(); ++i) {
            if (repeated.at(i) == u'々' && !repeated.at(i - 1).isSurrogate())
                repeated[i] = repeated.at(i - 1);
        }
        if (!repeated.contains(u'々'))
            return parsed(repeated);
    }
    return QString::fromUtf8(out);
}

QString KanjiReadings::read(QStringView text) const
{
    // Each stretch of Japanese with a kanji is read alone: Latin letters, digits and signs part
    // words anyway, and the stretches recur from name to name (東京旅行 001, 東京旅行 002...).
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        bool kanji = false;
        while (end < text.size()) {
            qsizetype width = 1;
            const char32_t c = characterAt(text, end, &width);
            if (!isJapanese(c))
                break;
            kanji = kanji || isKanji(c);
            end += width;
        }
        if (end == i) {
            out += text.at(i++);
            continue;
        }
        const QStringView words = text.sliced(i, end - i);
        i = end;
        if (!kanji) {
            out += words;
            continue;
        }
        if (words.size() > 64) { // longer than any name's words: not worth keeping
            out += parsed(words);
            continue;
        }
        const QString key = words.toString();
        Dictionary::Part &part = m_dictionary->cache[qHash(key) % Dictionary::parts];
        {
            const std::lock_guard lock(part.lock);
            const auto found = part.read.constFind(key);
            if (found != part.read.cend()) {
                out += *found;
                continue;
            }
        }
        const QString read = parsed(words);
        out += read;
        const std::lock_guard lock(part.lock);
        if (part.read.size() >= Dictionary::partSize)
            part.read.clear();
        part.read.insert(key, read);
    }
    return out;
}

QString kanjiDictionaryFolder()
{
    const QString chosen = qEnvironmentVariable("TORVANE_KANJI_DICTIONARY");
    if (!chosen.isEmpty())
        return chosen;
    const QString built = QStringLiteral(TORVANE_KANJI_DICTIONARY);
    if (QDir::isAbsolutePath(built))
        return built;
    return QDir(QCoreApplication::applicationDirPath()).filePath(built);
}

const KanjiReadings *installedKanjiReadings()
{
    static const std::unique_ptr<KanjiReadings> readings =
        KanjiReadings::open(kanjiDictionaryFolder());
    return readings.get();
}

} // namespace torvane
