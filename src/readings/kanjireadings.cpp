#include "kanjireadings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <mecab.h>

#include <vector>

namespace torvane {

namespace {

Q_LOGGING_CATEGORY(readingsLog, "torvane.readings")

bool isKanji(char32_t c)
{
    // 々 repeats the kanji before it, 〆 and ヶ (as in 霞ヶ関) stand for one.
    return QChar::script(c) == QChar::Script_Han || c == U'々' || c == U'〆' || c == U'ヶ';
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
    for (const char32_t c : text.toUcs4())
        if (isKanji(c))
            return true;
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

QString KanjiReadings::read(QStringView text) const
{
    const QByteArray sentence = text.toUtf8();
    MeCab::Lattice *lattice = m_dictionary->model->createLattice();
    lattice->set_sentence(sentence.constData(), size_t(sentence.size()));
    QByteArray out;
    if (m_dictionary->tagger->parse(lattice)) {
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
    }
    MeCab::deleteLattice(lattice);
    return out.isEmpty() ? text.toString() : QString::fromUtf8(out);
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
