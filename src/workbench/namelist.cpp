/*
 * Turns the bytes of a name list into one optional new name per current row, plus the problems
 * found along the way. parseNameList first settles an encoding: a byte order mark, then UTF-8,
 * then the system's encoding. When none works it points at the first undecodable line; otherwise
 * it splits the text into lines and refuses a line holding a NUL. It then chooses one- or
 * two-column reading from the lines and the current names, fills the names, and empties them all
 * again if any problem was recorded.
 */
#include "namelist.h"

#include "platform/pagefiles.h"
#include "platform/textcodec.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

namespace torvane {

namespace {

using Kind = NameListProblem::Kind;

// How the bytes are read: the codec, the mark bytes to skip, and a code unit's width and byte
// order. rawLines needs the width and byte order to find line ends before anything is decoded.
struct Encoding
{
    TextCodec codec;
    qsizetype bomSize = 0;
    int unitSize = 1;
    bool bigEndian = false;
};

Encoding utf8(qsizetype bomSize)
{
    return {*TextCodec::forName("UTF-8"), bomSize};
}

std::optional<Encoding> markedEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return utf8(3);
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding{*TextCodec::forName("UTF-16LE"), 2, 2, false};
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding{*TextCodec::forName("UTF-16BE"), 2, 2, true};
    return std::nullopt;
}

// The byte ranges of the lines of undecoded text: line ends are the code units LF and CR,
// which no encoding used here has inside a character.
QList<QByteArrayView> rawLines(QByteArrayView bytes, const Encoding &encoding)
{
    QList<QByteArrayView> lines;
    const int unit = encoding.unitSize;
    // One code unit at byte i: in UTF-16 LE the bytes 0A 00 give 0x000A, a line feed.
    const auto at = [&](qsizetype i) -> uint {
        if (unit == 1)
            return uchar(bytes[i]);
        const uint first = uchar(bytes[i]);
        const uint second = uchar(bytes[i + 1]);
        return encoding.bigEndian ? first << 8 | second : second << 8 | first;
    };
    qsizetype start = 0;
    qsizetype i = 0;
    // Steps by whole code units, so an odd last byte of UTF-16 is never read as a unit; the check
    // after the loop still puts it in the last line.
    for (; i + unit <= bytes.size(); i += unit) {
        const uint c = at(i);
        if (c != '\n' && c != '\r')
            continue;
        lines.append(bytes.sliced(start, i - start));
        // CR followed by LF is one line end; a lone CR or LF ends a line by itself.
        if (c == '\r' && i + 2 * unit <= bytes.size() && at(i + unit) == '\n')
            i += unit;
        start = i + unit;
    }
    // A final line end adds no empty last line: "a\r\nb\n" gives "a" and "b".
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

// A line that does not decode, as well as it can be shown: U+FFFD for what is not text.
QString shown(QByteArrayView line, const Encoding &encoding)
{
    // Stateless, so each line decodes on its own; a codec name the decoder does not know falls
    // back to UTF-8.
    QStringDecoder decoder(encoding.codec.name().constData(), QStringConverter::Flag::Stateless);
    QString text = decoder.isValid() ? QString(decoder(line)) : QString::fromUtf8(line);
    // UTF-16 decoding lets lone surrogates through.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

NameListProblem undecodable(QByteArrayView body, const Encoding &encoding)
{
    const QList<QByteArrayView> lines = rawLines(body, encoding);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!encoding.codec.decode(lines[i]))
            return {i + 1, Kind::Undecodable, shown(lines[i], encoding)};
    }
    return {0, Kind::Undecodable, {}};
}

QList<QStringView> textLines(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        lines.append(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The fields of a comma-separated line: a field that begins with '"' runs to the next lone '"'
// ("" is a '"' within it) and must be followed by a comma or the line's end; any other field
// runs to the next comma, quotes and all. Nothing when a quote is not closed or is followed by
// more text.
std::optional<QStringList> csvFields(QStringView line)
{
    // Each pass reads one field from pos, and the loop ends only by returning. `"a ""b""",c` gives
    // `a "b"` and `c`; `a,` gives "a" and an empty field; an empty line gives one empty field.
    QStringList fields;
    qsizetype pos = 0;
    for (;;) {
        if (pos < line.size() && line[pos] == u'"') {
            QString field;
            bool closed = false;
            for (++pos; pos < line.size(); ++pos) {
                if (line[pos] != u'"') {
                    field += line[pos];
                } else if (pos + 1 < line.size() && line[pos + 1] == u'"') {
                    field += u'"';
                    ++pos;
                } else {
                    closed = true;
                    ++pos;
                    break;
                }
            }
            // After the closing quote, pos is on the next character, which may only be a comma or
            // the line's end.
            if (!closed || (pos < line.size() && line[pos] != u','))
                return std::nullopt;
            fields.append(field);
            if (pos == line.size())
                return fields;
            ++pos;
            continue;
        }
        const qsizetype comma = line.indexOf(u',', pos);
        if (comma < 0) {
            fields.append(line.sliced(pos).toString());
            return fields;
        }
        fields.append(line.sliced(pos, comma - pos).toString());
        pos = comma + 1;
    }
}

// The first field of a comma-separated line when a comma follows it.
std::optional<QString> leadingField(QStringView line)
{
    // A quoted first field needs the whole line parsed, as a comma inside quotes does not end it;
    // the rest of an unquoted line is not checked here.
    if (line.startsWith(u'"')) {
        const auto fields = csvFields(line);
        if (fields && fields->size() > 1)
            return fields->first();
        return std::nullopt;
    }
    const qsizetype comma = line.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    return line.first(comma).toString();
}

enum class Columns { One, Tab, Comma };

// A tab in any non-blank line wins over comma lines that match names. Comma columns need a leading
// field exactly equal to a current name, so names that merely hold commas stay one-column.
Columns columnsOf(const QList<QStringView> &lines, const QHash<QString, qsizetype> &rows)
{
    const auto named = [&](QStringView line) {
        return !isBlank(line);
    };
    if (std::any_of(lines.begin(), lines.end(),
                    [&](QStringView line) { return named(line) && line.contains(u'\t'); }))
        return Columns::Tab;
    const bool comma = std::any_of(lines.begin(), lines.end(), [&](QStringView line) {
        if (!named(line))
            return false;
        const auto field = leadingField(line);
        return field && rows.contains(*field);
    });
    return comma ? Columns::Comma : Columns::One;
}

// Splits a two-column line into current and new name; nothing when it has not two columns.
std::optional<std::pair<QString, QString>> twoFields(QStringView line, Columns columns)
{
    if (columns == Columns::Tab) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0 || line.indexOf(u'\t', tab + 1) >= 0)
            return std::nullopt;
        return std::pair{line.first(tab).toString(), line.sliced(tab + 1).toString()};
    }
    const auto fields = csvFields(line);
    // Exactly two CSV fields: "a.txt,b,c", or a line with no comma, is refused.
    if (!fields || fields->size() != 2)
        return std::nullopt;
    return std::pair{fields->at(0), fields->at(1)};
}

} // namespace

NameListRead parseNameList(const QByteArray &bytes, const QStringList &currentNames)
{
    NameListRead out;
    out.names.resize(currentNames.size());

    std::optional<QString> decoded;
    // Without a mark, the system encoding is tried only when UTF-8 fails; bomSize stays 0 either
    // way.
    Encoding encoding = utf8(0);
    if (const auto marked = markedEncoding(bytes)) {
        encoding = *marked;
        decoded = encoding.codec.decode(QByteArrayView(bytes).sliced(encoding.bomSize));
    } else {
        decoded = encoding.codec.decode(bytes);
        if (!decoded) {
            encoding.codec = TextCodec::system();
            decoded = encoding.codec.decode(bytes);
        }
    }
    if (!decoded) {
        // The mark is skipped so it is not counted into the first line; unmarked bytes are split
        // by one-byte units even in the system encoding.
        out.problems.append(undecodable(QByteArrayView(bytes).sliced(encoding.bomSize), encoding));
        return out;
    }

    const QList<QStringView> lines = textLines(*decoded);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Stops at the first line with a NUL, so only that one problem is reported.
        if (lines[i].contains(QChar(0))) {
            QString text = lines[i].toString();
            text.replace(QChar(0), QChar::ReplacementCharacter);
            out.problems.append({i + 1, Kind::Undecodable, text});
            return out;
        }
    }

    QHash<QString, qsizetype> rows;
    rows.reserve(currentNames.size());
    // With two equal current names, the later insert replaces the earlier, so a two-column line
    // names the last such row.
    for (qsizetype row = 0; row < currentNames.size(); ++row)
        rows.insert(currentNames[row], row);

    const auto problem = [&](qsizetype index, Kind kind) {
        out.problems.append({index + 1, kind, lines[index].toString()});
    };
    const Columns columns = columnsOf(lines, rows);
    out.twoColumns = columns != Columns::One;
    if (out.twoColumns) {
        // Rows already named by an earlier line. It is set before the blank check, so repeating a
        // line whose new name is blank still gives NamedTwice.
        std::vector<bool> named(currentNames.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (isBlank(lines[i]))
                continue;
            const auto fields = twoFields(lines[i], columns);
            if (!fields) {
                problem(i, Kind::BadColumns);
                continue;
            }
            const qsizetype row = rows.value(fields->first, -1);
            if (row < 0) {
                problem(i, Kind::UnknownName);
            } else if (named[row]) {
                problem(i, Kind::NamedTwice);
            } else {
                named[row] = true;
                if (isBlank(fields->second))
                    problem(i, Kind::EmptyName);
                else
                    out.names[row] = fields->second;
            }
        }
    } else {
        // Blank lines after the last name are only the file's end.
        const auto last = std::find_if(lines.rbegin(), lines.rend(),
                                       [](QStringView line) { return !isBlank(line); });
        const qsizetype count = lines.rend() - last;
        for (qsizetype i = 0; i < count; ++i) {
            if (i >= currentNames.size())
                problem(i, Kind::TooManyLines);
            else if (isBlank(lines[i]))
                problem(i, Kind::EmptyName);
            else
                out.names[i] = lines[i].toString();
        }
    }

    if (!out.problems.isEmpty())
        std::fill(out.names.begin(), out.names.end(), std::nullopt);
    return out;
}

NameListRead readNameList(const QString &path, const QStringList &currentNames)
{
    const FileContents contents = readRegularFile(path);
    // On a read failure, names are sized to the rows but all empty, and problems stays empty, so
    // the error shows only in result.
    if (contents.result)
        return parseNameList(contents.bytes, currentNames);
    NameListRead out;
    out.result = contents.result;
    out.names.resize(currentNames.size());
    return out;
}

} // namespace torvane
