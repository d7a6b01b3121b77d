/*
 * Saves and loads named lists of renaming rules as JSON, one file per preset in a folder.
 * ruleToJson writes each rule's kind, part and enabled flag plus only the fields its kind uses,
 * with enumerations as words. presetFromJson checks format and version, then reads each rule
 * through RuleReader, which keeps defaults for missing fields and records the first bad one.
 * PresetStore finds a preset's file from a digest of its name, so listing names means reading
 * every file back. save and rename load what is there first, so a damaged, newer or unreadable
 * file is not overwritten.
 */
#include "presets.h"

#include "platform/durablefile.h"
#include "platform/pagefiles.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView formatName = u"torvane-rule-list";

// Each enumeration's words in the file, in the enumeration's order.
constexpr std::array<QStringView, 8> kindWords{u"replace", u"insert",   u"remove", u"case",
                                               u"tidy",    u"template", u"number", u"convert"};
constexpr std::array<QStringView, 3> partWords{u"name", u"extension", u"whole"};
constexpr std::array<QStringView, 4> styleWords{u"upper", u"lower", u"capital", u"title"};
constexpr std::array<QStringView, 4> placeWords{u"replace", u"before", u"after", u"token"};
constexpr std::array<QStringView, 5> orderWords{u"listing", u"natural", u"modified", u"size",
                                                u"taken"};

template<typename Enum, size_t N>
QString wordOf(const std::array<QStringView, N> &words, Enum value)
{
    // The word at the enumerator's position: the arrays must keep their enumeration's order, or
    // saved files change meaning.
    return words[size_t(value)].toString();
}

QJsonObject ruleToJson(const ListRule &rule)
{
    QJsonObject out{{u"kind"_s, wordOf(kindWords, rule.kind)},
                    {u"part"_s, wordOf(partWords, rule.part)},
                    {u"enabled"_s, rule.enabled}};
    // Fields of other kinds stay out of the file; reading leaves them at ListRule's defaults.
    switch (rule.kind) {
    case ListRuleKind::Replace:
        out.insert(u"find"_s, rule.find);
        out.insert(u"replacement"_s, rule.replacement);
        out.insert(u"regex"_s, rule.regex);
        out.insert(u"caseSensitive"_s, rule.caseSensitive);
        out.insert(u"firstOnly"_s, rule.firstOnly);
        break;
    case ListRuleKind::Insert:
        out.insert(u"text"_s, rule.text);
        out.insert(u"position"_s, rule.position);
        out.insert(u"fromEnd"_s, rule.fromEnd);
        break;
    case ListRuleKind::Remove:
        out.insert(u"position"_s, rule.position);
        out.insert(u"count"_s, rule.count);
        out.insert(u"fromEnd"_s, rule.fromEnd);
        break;
    case ListRuleKind::Case:
        out.insert(u"style"_s, wordOf(styleWords, rule.style));
        break;
    case ListRuleKind::Tidy:
        break;
    case ListRuleKind::Template:
        out.insert(u"text"_s, rule.text);
        break;
    case ListRuleKind::Number:
        out.insert(u"start"_s, rule.start);
        out.insert(u"step"_s, rule.step);
        out.insert(u"width"_s, rule.width);
        out.insert(u"place"_s, wordOf(placeWords, rule.place));
        out.insert(u"order"_s, wordOf(orderWords, rule.order));
        break;
    case ListRuleKind::Convert:
        out.insert(u"form"_s, wordOf(convertFormWords, rule.form));
        // "from" is written only for FixEncoding; other forms read back with the default encoding.
        if (rule.form == ConvertForm::FixEncoding)
            out.insert(u"from"_s, nameEncodingWord(rule.encoding));
        break;
    }
    return out;
}

// Reads one rule; what is wrong with it goes to `problem`. A field left out keeps its default; a
// field of the wrong kind or an unknown word is a fault.
class RuleReader
{
public:
    // Holds references, so the object and the problem string must outlive the reader; ruleFromJson
    // uses it within one call.
    RuleReader(const QJsonObject &json, QString &problem) : m_json(json), m_problem(problem) {}

    template<typename Enum, size_t N>
    void word(const QString &key, const std::array<QStringView, N> &words, Enum &into)
    {
        const auto found = [&](const QJsonValue &v) {
            return std::find(words.begin(), words.end(), v.toString());
        };
        const auto known = [&](const QJsonValue &v) {
            return v.isString() && found(v) != words.end();
        };
        // The enumerator is the word's index: "after" in placeWords gives 2.
        if (const auto value = valueOf(key, known))
            into = Enum(found(*value) - words.begin());
    }
    void encoding(const QString &key, NameEncoding &into)
    {
        const auto known = [](const QJsonValue &v) {
            return v.isString() && nameEncodingFromWord(v.toString());
        };
        if (const auto value = valueOf(key, known))
            into = *nameEncodingFromWord(value->toString());
    }
    void text(const QString &key, QString &into)
    {
        if (const auto value = valueOf(key, [](const QJsonValue &v) { return v.isString(); }))
            into = value->toString();
    }
    void flag(const QString &key, bool &into)
    {
        if (const auto value = valueOf(key, [](const QJsonValue &v) { return v.isBool(); }))
            into = value->toBool();
    }
    void number(const QString &key, int &into, int least, int most)
    {
        const auto whole = [&](const QJsonValue &v) {
            const double n = v.toDouble();
            // A JSON number that is whole and within [least, most]: 3 fits, 2.5 fails the whole
            // test, and 1048577 is out of range for position.
            return v.isDouble() && n == double(qint64(n)) && n >= least && n <= most;
        };
        if (const auto value = valueOf(key, whole))
            into = int(value->toDouble());
    }

private:
    // The value under `key` where it is there and `fits`; where it is there and does not, the
    // first such key is the problem.
    template<typename Fits> std::optional<QJsonValue> valueOf(const QString &key, const Fits &fits)
    {
        // A missing key keeps the default; an explicit JSON null is not undefined, so it fails
        // fits and is a problem.
        const QJsonValue value = m_json.value(key);
        if (value.isUndefined())
            return std::nullopt;
        if (!fits(value)) {
            // Only the first bad key is named; later bad keys still leave their fields untouched.
            if (m_problem.isEmpty())
                m_problem = u"\"%1\" has no value this program knows"_s.arg(key);
            return std::nullopt;
        }
        return value;
    }

    const QJsonObject &m_json;
    QString &m_problem;
};

std::optional<ListRule> ruleFromJson(const QJsonObject &json, QString &problem)
{
    ListRule rule;
    RuleReader read(json, problem);
    // A rule without "kind" gets its own message; an unknown kind word is caught by read.word
    // below.
    if (!json.value(u"kind"_s).isString()) {
        problem = u"a rule has no \"kind\""_s;
        return std::nullopt;
    }
    // Every field is read whatever the kind, so a field this kind does not use must still have a
    // value of the right type.
    read.word(u"kind"_s, kindWords, rule.kind);
    read.word(u"part"_s, partWords, rule.part);
    read.flag(u"enabled"_s, rule.enabled);
    read.text(u"find"_s, rule.find);
    read.text(u"replacement"_s, rule.replacement);
    read.flag(u"regex"_s, rule.regex);
    read.flag(u"caseSensitive"_s, rule.caseSensitive);
    read.flag(u"firstOnly"_s, rule.firstOnly);
    read.text(u"text"_s, rule.text);
    read.number(u"position"_s, rule.position, 0, 1 << 20);
    read.number(u"count"_s, rule.count, 0, 1 << 20);
    read.flag(u"fromEnd"_s, rule.fromEnd);
    read.word(u"style"_s, styleWords, rule.style);
    read.number(u"start"_s, rule.start, -1'000'000'000, 1'000'000'000);
    read.number(u"step"_s, rule.step, -1'000'000, 1'000'000);
    read.number(u"width"_s, rule.width, 1, 20);
    read.word(u"place"_s, placeWords, rule.place);
    read.word(u"order"_s, orderWords, rule.order);
    read.word(u"form"_s, convertFormWords, rule.form);
    read.encoding(u"from"_s, rule.encoding);
    if (!problem.isEmpty())
        return std::nullopt;
    return rule;
}

// A preset's file: a digest of its name, so that any name (one Windows refuses as a file name,
// one too long, two alike but for case) has a file of its own.
QString fileNameOf(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    // 24 hex digits of the SHA-256 of the UTF-8 name.
    return u"preset-"_s + QString::fromLatin1(digest.toHex().left(24)) + u".json"_s;
}

FsResult writePreset(const QString &path, const QString &name, const std::vector<ListRule> &rules)
{
    return rewriteFile(path, QJsonDocument(presetToJson(name, rules)).toJson());
}

PresetRead readPreset(const QString &path)
{
    const FileContents contents = readRegularFile(path);
    if (contents.result)
        return presetFromJson(contents.bytes);
    PresetRead out;
    // Only a file that does not exist (ENOENT) is Missing; every other read failure is Unreadable.
    out.status = contents.result.code == ENOENT ? PresetRead::Status::Missing
                                                : PresetRead::Status::Unreadable;
    out.result = contents.result;
    return out;
}

} // namespace

QJsonObject presetToJson(const QString &name, const std::vector<ListRule> &rules)
{
    QJsonArray list;
    for (const ListRule &rule : rules)
        list.append(ruleToJson(rule));
    return {{u"format"_s, formatName.toString()},
            {u"version"_s, presetVersion},
            {u"name"_s, name},
            {u"rules"_s, list}};
}

PresetRead presetFromJson(const QByteArray &json)
{
    PresetRead out;
    // Clears the rules read so far and returns a copy of out, so a damaged file yields no rules.
    const auto damaged = [&](const QString &problem) {
        out.status = PresetRead::Status::Damaged;
        out.problem = problem;
        out.rules.clear();
        return out;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return damaged(error.errorString() + u" (at byte %1)"_s.arg(error.offset));
    const QJsonObject top = document.object();
    // object() of a non-object document is empty; the isObject test is what rejects a top-level
    // array.
    if (!document.isObject() || top.value(u"format"_s).toString() != formatName)
        return damaged(u"not a rule list"_s);
    const QJsonValue version = top.value(u"version"_s);
    if (!version.isDouble() || version.toDouble() < 1)
        return damaged(u"no version"_s);
    // A newer file still gives its name, so names lists it, but its rules are not read.
    if (version.toDouble() > presetVersion) {
        out.status = PresetRead::Status::Newer;
        out.name = top.value(u"name"_s).toString();
        return out;
    }
    if (!top.value(u"name"_s).isString() || !top.value(u"rules"_s).isArray())
        return damaged(u"no name or no rules"_s);
    out.name = top.value(u"name"_s).toString();
    const QJsonArray rules = top.value(u"rules"_s).toArray();
    for (qsizetype i = 0; i < rules.size(); ++i) {
        QString problem;
        // A non-object entry leaves problem empty and is reported as "not a rule"; rules are
        // numbered from 1, as in "rule 2: ...".
        const auto rule =
            rules[i].isObject() ? ruleFromJson(rules[i].toObject(), problem) : std::nullopt;
        if (!rule)
            return damaged(
                u"rule %1: %2"_s.arg(i + 1).arg(problem.isEmpty() ? u"not a rule"_s : problem));
        out.rules.push_back(*rule);
    }
    out.status = PresetRead::Status::Read;
    return out;
}

PresetStore::PresetStore(QString folder) : m_folder(std::move(folder)) {}

QString PresetStore::defaultFolder()
{
    // The folder is created only by save.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/presets"_s;
}

QString PresetStore::pathOf(const QString &name) const
{
    return joinPath(m_folder, fileNameOf(name));
}

QStringList PresetStore::names() const
{
    QStringList out;
    const QStringList files =
        QDir(m_folder).entryList({u"preset-*.json"_s}, QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        const FileContents contents = readRegularFile(joinPath(m_folder, file));
        if (!contents.result)
            continue;
        // A file of another version still holds the name the user gave it.
        const PresetRead read = presetFromJson(contents.bytes);
        // A file is listed only when its stored name hashes back to its own file name, so a copied
        // or renamed file, or one without a name, is left out. Such a file would not be found by
        // load under that name.
        if (!read.name.isEmpty() && fileNameOf(read.name) == file)
            out.append(read.name);
    }
    // Sorted by the locale's collation, not by code point.
    QCollator collator;
    std::sort(out.begin(), out.end(),
              [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return out;
}

PresetRead PresetStore::load(const QString &name) const
{
    return readPreset(pathOf(name));
}

FsResult PresetStore::save(const QString &name, const std::vector<ListRule> &rules)
{
    // Writing goes ahead only when nothing is there or a readable preset is, and the latter is
    // overwritten. A file this program cannot fully read gets EEXIST instead of being replaced.
    const PresetRead there = load(name);
    if (there.status == PresetRead::Status::Damaged || there.status == PresetRead::Status::Newer ||
        there.status == PresetRead::Status::Unreadable)
        return FsResult::fromErrno(EEXIST);
    if (!QDir().mkpath(m_folder))
        return FsResult::fromErrno(EACCES);
    return writePreset(pathOf(name), name, rules);
}

FsResult PresetStore::rename(const QString &from, const QString &to)
{
    const PresetRead read = load(from);
    if (!read.ok()) // a damaged or newer file stays as it is
        return read.result ? FsResult::fromErrno(EINVAL) : read.result;
    if (from == to)
        return FsResult::success();
    // Any file at the target, even a damaged one, blocks the rename.
    if (load(to).status != PresetRead::Status::Missing)
        return FsResult::fromErrno(EEXIST);
    // Written before the old file is removed: if removing fails both remain, and a failed write
    // leaves the old one untouched.
    if (const FsResult written = writePreset(pathOf(to), to, read.rules); !written)
        return written;
    return removeFile(pathOf(from));
}

FsResult PresetStore::remove(const QString &name)
{
    // Removes by path without reading, so damaged or newer presets can be removed too.
    return removeFile(pathOf(name));
}

FsResult PresetStore::exportTo(const QString &path, const QString &name,
                               const std::vector<ListRule> &rules)
{
    // Unlike save, nothing at path is checked before writing.
    return writePreset(path, name, rules);
}

PresetRead PresetStore::importFrom(const QString &path)
{
    // The name comes from the file's contents, not the path, and nothing is added to the store.
    return readPreset(path);
}

} // namespace torvane
