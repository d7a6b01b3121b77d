#include "rulelist.h"

#include "namerules.h"

#include <QCollator>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <numeric>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Where each whole character starts, and the text's end: what a user counts as one character
// (a surrogate pair, a kana with its sound mark) is never cut.
QList<qsizetype> characterBounds(QStringView text)
{
    QList<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    // ASCII but a CR before a LF: each unit is a character, no finder needed.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }) &&
        !text.contains(u"\r\n")) {
        bounds.resize(text.size() + 1);
        std::iota(bounds.begin(), bounds.end(), 0);
        return bounds;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    return bounds;
}

// The place `position` characters from the start, or from the end, within the text.
qsizetype placeOf(const QList<qsizetype> &bounds, int position, bool fromEnd)
{
    const qsizetype characters = bounds.size() - 1;
    const qsizetype at = std::clamp<qsizetype>(position, 0, characters);
    return bounds[fromEnd ? characters - at : at];
}

QString inserted(const QString &text, const ListRule &rule)
{
    const qsizetype at = placeOf(characterBounds(text), rule.position, rule.fromEnd);
    return text.left(at) + rule.text + text.mid(at);
}

QString removed(const QString &text, const ListRule &rule)
{
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype characters = bounds.size() - 1;
    const qsizetype count = std::clamp<qsizetype>(rule.count, 0, characters);
    // From the end, the range ends `position` characters before it.
    qsizetype first = std::clamp<qsizetype>(rule.position, 0, characters);
    qsizetype last = std::min(first + count, characters);
    if (rule.fromEnd) {
        last = characters - first;
        first = std::max<qsizetype>(0, last - count);
    }
    return text.left(bounds[first]) + text.mid(bounds[last]);
}

// The replacement of one match: $1..$9 and ${name} give what it captured, $$ a "$"; any other
// "$" stays as it is.
QString expanded(const QString &replacement, const QRegularExpressionMatch &match)
{
    QString out;
    out.reserve(replacement.size());
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c != u'$' || i + 1 == replacement.size()) {
            out += c;
            continue;
        }
        const QChar next = replacement[i + 1];
        if (next == u'$') {
            out += u'$';
            ++i;
        } else if (next >= u'1' && next <= u'9') {
            out += match.captured(next.digitValue());
            ++i;
        } else if (next == u'{') {
            const qsizetype close = replacement.indexOf(u'}', i + 2);
            if (close < 0) {
                out += c;
                continue;
            }
            out += match.captured(replacement.mid(i + 2, close - i - 2));
            i = close;
        } else {
            out += c;
        }
    }
    return out;
}

QString replaced(const QString &text, const ListRule &rule, const QRegularExpression &expression)
{
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += QStringView(text).sliced(done, match.capturedStart() - done);
        out += rule.regex ? expanded(rule.replacement, match) : rule.replacement;
        done = match.capturedEnd();
        if (rule.firstOnly)
            break;
    }
    return out + QStringView(text).sliced(done);
}

QString cased(const QString &text, CaseStyle style)
{
    switch (style) {
    case CaseStyle::Upper:
        return upperText(text);
    case CaseStyle::Lower:
        return lowerText(text);
    case CaseStyle::Capital:
        return capText(text);
    case CaseStyle::Title:
        return titleText(text);
    }
    return text;
}

// The number `value` with at least `width` digits.
QString padded(qint64 value, int width)
{
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(width, u'0');
    return value < 0 ? u'-' + digits : digits;
}

QString numbered(const QString &text, const ListRule &rule, const QString &number)
{
    switch (rule.place) {
    case NumberPlace::Replace:
        return number;
    case NumberPlace::Before:
        return number + text;
    case NumberPlace::After:
        return text + number;
    case NumberPlace::Token:
        return QString(text).replace(u"{n}"_s, number);
    }
    return text;
}

// A name split as the option rules split it: the part before the first dot, the part after it.
struct NameParts
{
    QStringView name;
    QStringView extension;
    bool dotted = false;
};

NameParts partsOf(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return {name, {}, false};
    return {name.first(dot), name.sliced(dot + 1), true};
}

// What a rule is applied with beyond its part of the name: the whole name so far, the file, and
// the count as the list writes it.
struct Applying
{
    const QString &name;
    const RuleFile &file;
    const QString &number;
};

// A template's text with its tokens filled in; a token it does not know stays as written.
QString filled(const QString &pattern, const Applying &with)
{
    static const QRegularExpression token(u"\\{(name|ext|n|folder|modified:([^}]*))\\}"_s);
    const NameParts parts = partsOf(with.name);
    QString out;
    qsizetype done = 0;
    QRegularExpressionMatchIterator tokens = token.globalMatch(pattern);
    while (tokens.hasNext()) {
        const QRegularExpressionMatch match = tokens.next();
        out += QStringView(pattern).sliced(done, match.capturedStart() - done);
        const QStringView which = match.capturedView(1);
        if (which == u"name")
            out += parts.name;
        else if (which == u"ext")
            out += parts.extension;
        else if (which == u"n")
            out += with.number;
        else if (which == u"folder")
            out += with.file.folder;
        else
            out += with.file.modified.toString(match.captured(2));
        done = match.capturedEnd();
    }
    return out + QStringView(pattern).sliced(done);
}

QString applied(const QString &text, const ListRule &rule, const QRegularExpression &expression,
                const Applying &with)
{
    switch (rule.kind) {
    case ListRuleKind::Template:
        return filled(rule.text, with);
    case ListRuleKind::Number:
        return numbered(text, rule, with.number);
    case ListRuleKind::Replace:
        return rule.find.isEmpty() ? text : replaced(text, rule, expression);
    case ListRuleKind::Insert:
        return inserted(text, rule);
    case ListRuleKind::Remove:
        return removed(text, rule);
    case ListRuleKind::Case:
        return cased(text, rule.style);
    case ListRuleKind::Tidy:
        return tidyText(text);
    }
    return text;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'\'' || c == u'\u2019';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

} // namespace

RuleList::RuleList(std::vector<ListRule> rules)
{
    m_rules.reserve(rules.size());
    for (ListRule &rule : rules) {
        Ready ready{std::move(rule), {}};
        const ListRule &r = ready.rule;
        m_enabled += r.enabled ? 1 : 0;
        if (r.enabled && r.kind == ListRuleKind::Number && m_number < 0)
            m_number = qsizetype(m_rules.size());
        if (r.enabled && r.kind == ListRuleKind::Replace && !r.find.isEmpty()) {
            QRegularExpression::PatternOptions options =
                QRegularExpression::UseUnicodePropertiesOption;
            if (!r.caseSensitive)
                options |= QRegularExpression::CaseInsensitiveOption;
            ready.expression.setPattern(r.regex ? r.find : QRegularExpression::escape(r.find));
            ready.expression.setPatternOptions(options);
            if (!ready.expression.isValid() && m_invalidRule < 0) {
                m_invalidRule = qsizetype(m_rules.size());
                m_error = ready.expression.errorString();
                m_errorOffset = ready.expression.patternErrorOffset();
            }
            ready.expression.optimize();
        }
        m_rules.push_back(std::move(ready));
    }
}

NumberOrder RuleList::numberOrder() const
{
    return m_number < 0 ? NumberOrder::Listing : m_rules[size_t(m_number)].rule.order;
}

QString RuleList::count(qsizetype counted) const
{
    if (m_number < 0)
        return padded(counted + 1, 5);
    const ListRule &number = m_rules[size_t(m_number)].rule;
    return padded(qint64(number.start) + qint64(number.step) * counted, number.width);
}

QString RuleList::apply(const QString &name, const RuleFile &file, qsizetype counted) const
{
    if (m_invalidRule >= 0)
        return name;
    const QString number = count(counted);
    QString current = name;
    for (const Ready &ready : m_rules) {
        const ListRule &rule = ready.rule;
        if (!rule.enabled)
            continue;
        const Applying with{current, file, number};
        const auto make = [&](const QString &text) {
            return applied(text, rule, ready.expression, with);
        };
        if (rule.part == RulePart::Whole) {
            current = make(current);
            continue;
        }
        const NameParts parts = partsOf(current);
        QString next;
        if (rule.part == RulePart::Name) {
            next = make(parts.name.toString());
            if (parts.dotted)
                next += u'.' + parts.extension;
        } else {
            // An extension that comes out empty takes its dot with it; one made for a name
            // without a dot brings one.
            const QString made = make(parts.extension.toString());
            next = made.isEmpty() ? parts.name.toString() : parts.name + u'.' + made;
        }
        current = std::move(next);
    }
    return current;
}

bool naturalLess(QStringView a, QStringView b)
{
    // One collator a thread: it sets itself up on its first comparison.
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Runs of ASCII digits are numbers; full-width digits count as text.
    const auto isDigit = [](QChar c) {
        return c >= u'0' && c <= u'9';
    };
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = isDigit(a[i]);
        const bool digitsB = isDigit(b[j]);
        qsizetype endA = i;
        while (endA < a.size() && isDigit(a[endA]) == digitsA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && isDigit(b[endB]) == digitsB)
            ++endB;
        QStringView runA = a.sliced(i, endA - i);
        QStringView runB = b.sliced(j, endB - j);
        if (digitsA && digitsB) {
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.sliced(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int c = runA.compare(runB); c != 0)
                return c < 0;
        } else if (runA != runB) {
            // Names of one folder share most of their text: the collator only where it differs.
            if (const int c = collator.compare(runA, runB); c != 0)
                return c < 0;
        }
        i = endA;
        j = endB;
    }
    return a.size() - i < b.size() - j;
}

std::vector<qsizetype> countingPositions(const QStringList &names,
                                         const std::vector<RuleFile> &files, NumberOrder order)
{
    std::vector<qsizetype> rows(size_t(names.size()));
    std::iota(rows.begin(), rows.end(), 0);
    static const RuleFile none;
    const auto file = [&](qsizetype row) -> const RuleFile & {
        return size_t(row) < files.size() ? files[size_t(row)] : none;
    };
    switch (order) {
    case NumberOrder::Listing:
        break;
    case NumberOrder::Natural:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return naturalLess(names[a], names[b]); });
        break;
    case NumberOrder::Modified:
        std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
            return file(a).modified < file(b).modified;
        });
        break;
    case NumberOrder::Size:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return file(a).size < file(b).size; });
        break;
    }
    std::vector<qsizetype> positions(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        positions[size_t(rows[i])] = qsizetype(i);
    return positions;
}

QString titleText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        bool wordStart = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool inWord = isWordCharacter(c);
            if (u >= u'a' && u <= u'z' && wordStart)
                out += QChar(u - 32);
            else if (u >= u'A' && u <= u'Z' && !wordStart)
                out += QChar(u + 32);
            else
                out += c;
            wordStart = !inWord;
        }
        return out;
    }
    const QList<qsizetype> bounds = characterBounds(text);
    bool wordStart = true;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QStringView character = text.sliced(bounds[i], bounds[i + 1] - bounds[i]);
        const bool inWord = isWordCharacter(character.front());
        out += inWord ? (wordStart ? upperText(character) : lowerText(character))
                      : character.toString();
        wordStart = !inWord;
    }
    return out;
}

QString tidyText(QStringView text)
{
    static const QRegularExpression copyMark(
        u"\\s*(?:\\(\\d+\\)|-\\s*(?:コピー|Copy)(?:\\s*\\(\\d+\\))?)$"_s,
        QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += u' ';
        blank = false;
        out += c;
    }
    // Every copy mark ends in ")", "ー" or a letter of "Copy": most names are passed by.
    if (out.isEmpty() || !(out.back() == u')' || out.back() == u'ー' || out.back().isLetter()))
        return out;
    // Only a mark after something: a name that is all mark stays.
    const QRegularExpressionMatch mark = copyMark.match(out);
    if (mark.hasMatch() && mark.capturedStart() > 0)
        out.truncate(mark.capturedStart());
    return out;
}

} // namespace torvane
