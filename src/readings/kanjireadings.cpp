#include "kanjireadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>

#include <mecab.h>

#include <atomic>
#include <vector>

namespace torvane {

namespace {

Q_LOGGING_CATEGORY(readingsLog, "torvane.readings")

bool isKanji(char32_t c)
{
    // 々 repeats the kanji before it, 〆 and ヶ (as in 霞ヶ関) stand for one.
    return QChar::script(c) == QChar::Script_Han || c == U'々' || c == U'〆' || c == U'ヶ';
}

// Kanji, kana and the marks that go with them: the stretches MeCab reads as words.
bool isJapanese(char32_t c)
{
    return isKanji(c) || (c >= 0x3041 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}

// The IPAdic feature line: part of speech (four fields), conjugation (two), base form, reading,
// pronunciation. Words the dictionary does not know have no reading.
QByteArray readingOf(const char *feature)
{
    const QByteArray fields = QByteArray(feature);
    qsizetype start = 0;
    for (int field = 0; field < 7; ++field) {
        start = fields.indexOf(',', start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = fields.indexOf(',', start);
    const QByteArray reading = fields.mid(start, end < 0 ? -1 : end - start);
    return reading == "*" ? QByteArray() : reading;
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
};

bool holdsKanji(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x2E80) // below every CJK block: most names are all such
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            if (isKanji(QChar::surrogateToUcs4(u, text.at(i + 1).unicode())))
                return true;
            ++i;
        } else if (isKanji(u)) {
            return true;
        }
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
    // One lattice a thread, kept: making one costs about as much as a short parse.
    struct LatticeDeleter
    {
        void operator()(MeCab::Lattice *lattice) const { MeCab::deleteLattice(lattice); }
    };
    thread_local const std::unique_ptr<MeCab::Lattice, LatticeDeleter> lattice(
        MeCab::createLattice());
    const QByteArray sentence = words.toUtf8();
    lattice->set_sentence(sentence.constData(), size_t(sentence.size()));
    if (!m_dictionary->tagger->parse(lattice.get()))
        return words.toString();
    QByteArray out;
    out.reserve(sentence.size() * 2);
    const char *done = sentence.constData();
    for (const MeCab::Node *node = lattice->bos_node(); node; node = node->next) {
        if (node->stat != MECAB_NOR_NODE && node->stat != MECAB_UNK_NODE)
            continue;
        // What MeCab passes over between words (blanks) stays as it was.
        out.append(done, node->surface - done);
        const QByteArrayView surface(node->surface, node->length);
        const QByteArray reading =
            holdsKanji(QString::fromUtf8(surface)) ? readingOf(node->feature) : QByteArray();
        out.append(reading.isEmpty() ? surface : QByteArrayView(reading));
        done = node->surface + node->length;
    }
    out.append(done, sentence.constData() + sentence.size() - done);
    return QString::fromUtf8(out);
}

QString KanjiReadings::read(QStringView text) const
{
    // Each stretch of Japanese with a kanji is read alone: Latin letters, digits and signs part
    // words anyway, and the stretches recur from name to name (東京旅行 001, 東京旅行 002...),
    // so each thread keeps what it read of this dictionary.
    thread_local quint64 cachedFor = 0;
    thread_local QHash<QString, QString> cache;
    if (cachedFor != m_id || cache.size() > 10000) {
        cache.clear();
        cachedFor = m_id;
    }
    QString out;
    out.reserve(text.size() * 2);
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        bool kanji = false;
        while (end < text.size()) {
            char32_t c = text.at(end).unicode();
            qsizetype width = 1;
            if (QChar::isHighSurrogate(c) && end + 1 < text.size() &&
                text.at(end + 1).isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text.at(end), text.at(end + 1));
                width = 2;
            }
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
        if (!kanji) {
            out += words;
        } else if (words.size() > 64) { // no name's words: not worth keeping
            out += parsed(words);
        } else {
            auto found = cache.constFind(words.toString());
            if (found == cache.cend())
                found = cache.insert(words.toString(), parsed(words));
            out += *found;
        }
        i = end;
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
    static const std::unique_ptr<KanjiReadings> readings = [] {
        QString problem;
        auto opened = KanjiReadings::open(kanjiDictionaryFolder(), &problem);
        if (!opened)
            qCWarning(readingsLog) << "kanji readings: cannot open the dictionary in"
                                   << kanjiDictionaryFolder() << problem;
        return opened;
    }();
    return readings.get();
}

} // namespace torvane
