/*
 * Keeps a profile (key=value lines under [section] headers) as bytes in the codec's encoding, with
 * an index built by parse. The index holds sections in file order, each with its entries' byte
 * offsets, chains of entries per key hash, and a map from cleaned absolute paths built on first
 * need. Changes take two steps: planPut and planRemove work out an Edit without touching the
 * bytes, and apply carries it out. apply parses only appended lines or pops tail entries where it
 * can, and reparses everything otherwise. A UTF-16LE file is held converted into the codec and
 * turned back by fileBytes.
 */
#include "profile.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace torvane {

namespace {

// What the profile functions trim from both ends of lines, names and values.
bool isBlank(char c)
{
    // The 0x1A control byte also counts as blank, so one at a file's end is trimmed from the last
    // line.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

QStringView trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// A value that would lose blanks at its ends, or its own quotes, is written in quotes so that it
// reads back whole.
bool needsQuotes(QStringView value)
{
    if (value.isEmpty())
        return false;
    if (isBlank(value.front()) || isBlank(value.back()))
        return true;
    // value() strips one matching pair of outer quotes, so 'a' written bare would read back as a;
    // written as "'a'" it reads back whole.
    return value.size() >= 2 && value.front() == value.back() &&
           (value.front() == u'"' || value.front() == u'\'');
}

// A key written other than as a clean absolute path ("/x//a", "/x/./a", "/x/a/"; on Windows
// also "C:\x\a").
bool mayBeUncleanPath(QByteArrayView key)
{
    // The start of an absolute path is ASCII in every code page a log may be in.
    char16_t start[3] = {};
    // Up to three leading bytes are widened one unit per byte and given to isAbsolutePath; a
    // shorter key is judged as it is.
    const qsizetype n = std::min<qsizetype>(key.size(), 3);
    for (qsizetype i = 0; i < n; ++i)
        start[i] = char16_t(uchar(key[i]));
    if (!isAbsolutePath(QStringView(start, n)))
        return false;
    // A byte that looks like "\" may be half of a CP932 letter: then the key is only cleaned
    // needlessly.
    if (QDir::separator() == u'\\' && key.contains('\\'))
        return true;
    return key.contains("//") || key.contains("/./") || key.contains("/../") || key.endsWith('/') ||
           key.endsWith("/.") || key.endsWith("/..");
}

quint32 keyHash(QByteArrayView key)
{
    // Keys alike in hash share a chain and are told apart by their bytes.
    return quint32(qHash(key));
}

} // namespace

void ProfileText::reserveEntries(Section &section, QByteArrayView rest)
{
    // Room for every entry line that may follow, in one piece: grown by doubling, the index of a
    // million entries would pass through three times its size. A line is an entry only where it
    // holds "=".
    const auto lines = std::count(rest.begin(), rest.end(), '\n') + 1;
    // Example: a rest of "a=1\nb=2\n;c" has three lines and two "=", so there is room for two
    // entries. parse calls this only for the first header it meets, so that section gets room for
    // every entry after it.
    const auto keys = std::count(rest.begin(), rest.end(), '=');
    section.entries.reserve(size_t(std::min<qsizetype>(lines, keys)));
}

bool isProfileBlank(QChar c)
{
    return isBlank(c);
}

bool holdsLineBreak(QStringView text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c.unicode() == 0)
            return true;
    }
    return false;
}

ProfileText::ProfileText(TextCodec codec) : m_codec(std::move(codec)) {}

ProfileText::ProfileText(const QByteArray &fileBytes, TextCodec codec) : m_codec(std::move(codec))
{
    if (fileBytes.startsWith("\xFF\xFE")) {
        // UTF-16LE text is decoded after its two-byte mark and re-encoded with the codec, so
        // parsing and editing work on codec bytes as for any other file.
        m_utf16 = true;
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        const QString text = decoder(QByteArrayView(fileBytes).sliced(2));
        std::optional<QByteArray> bytes;
        if (!decoder.hasError())
            bytes = m_codec.encode(text);
        // Text that does not decode, or that the codec cannot hold, leaves the object unreadable
        // with no sections: planPut then refuses and fileBytes yields nothing.
        if (!bytes) {
            m_readable = false;
            return;
        }
        m_data = *bytes;
    } else {
        m_data = fileBytes;
        // Windows would take a UTF-8 byte-order mark for part of the first line.
        if (m_data.startsWith("\xEF\xBB\xBF"))
            m_bodyStart = 3;
    }
    // Parsing starts after a UTF-8 mark, which stays in m_data so that fileBytes writes it back.
    parse(m_bodyStart);
}

std::optional<QByteArray> ProfileText::fileBytes() const
{
    if (!m_utf16)
        return m_data;
    if (!m_readable)
        return std::nullopt;
    // The codec bytes go back to UTF-16LE behind the two-byte mark; a decoding failure yields
    // nothing.
    const auto text = m_codec.decode(m_data);
    if (!text)
        return std::nullopt;
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    QByteArray out = "\xFF\xFE";
    out += encoder(*text);
    return out;
}

void ProfileText::parse(qsizetype from)
{
    const char *d = m_data.constData();
    const qsizetype n = m_data.size();
    // When called after an append, lines continue in the last section found so far.
    qsizetype current = m_sections.empty() ? -1 : qsizetype(m_sections.size()) - 1;
    qsizetype pos = from;
    bool reserved = false;
    while (pos < n) {
        qsizetype e = pos;
        // CR, LF and CRLF each end one line: in "a\r\nb" the first line ends at 1 and the next
        // starts at 3.
        while (e < n && d[e] != '\r' && d[e] != '\n')
            ++e;
        qsizetype next = e;
        if (e < n) {
            next = e + 1;
            if (d[e] == '\r' && next < n && d[next] == '\n')
                ++next;
        }
        qsizetype ts = pos;
        qsizetype te = e;
        while (ts < te && isBlank(d[ts]))
            ++ts;
        while (te > ts && isBlank(d[te - 1]))
            --te;
        // Blank lines leave contentEnd where it was, so new entries go after a section's last
        // non-blank line, ahead of any blank lines before the next header.
        if (ts == te) {
            pos = next;
            continue;
        }
        if (d[ts] == '[') {
            qsizetype close = te - 1;
            // A header runs to the line's last "]", and text after it is ignored. A "[" line
            // without "]" falls through to the entry handling below.
            while (close > ts && d[close] != ']')
                --close;
            if (close > ts) {
                qsizetype ns = ts + 1;
                qsizetype ne = close;
                while (ns < ne && isBlank(d[ns]))
                    ++ns;
                while (ne > ns && isBlank(d[ne - 1]))
                    --ne;
                Section section;
                section.name = m_codec.decode(QByteArrayView(d + ns, ne - ns)).value_or(QString());
                section.contentEnd = next;
                if (!reserved) {
                    reserved = true;
                    reserveEntries(section, QByteArrayView(d + next, n - next));
                }
                // A repeated name gets a Section of its own, but findSection only ever returns the
                // first; an undecodable name is left empty and is never matched.
                m_sections.push_back(std::move(section));
                current = qsizetype(m_sections.size()) - 1;
                pos = next;
                continue;
            }
        }
        if (current >= 0) {
            Section &section = m_sections[size_t(current)];
            const qsizetype before = section.contentEnd;
            // Every non-blank line moves contentEnd, including comments and lines without "="; the
            // old value is kept in the entry for removeLastEntry.
            section.contentEnd = next;
            // A line starting with ";" is a comment; otherwise the key ends at the first "=" of
            // the line.
            const void *eq = d[ts] == ';' ? nullptr : std::memchr(d + ts, '=', size_t(te - ts));
            if (eq) {
                const qsizetype at = static_cast<const char *>(eq) - d;
                qsizetype ke = at;
                while (ke > ts && isBlank(d[ke - 1]))
                    --ke;
                qsizetype vs = at + 1;
                while (vs < te && isBlank(d[vs]))
                    ++vs;
                // Offsets are relative to the line start: "  k = v\r\n" at 0 gives key 2 to 3,
                // value 6 to 7 and a line length of 9.
                addEntry(section, Entry{pos, before, quint32(next - pos), quint32(ts - pos),
                                        quint32(ke - pos), quint32(vs - pos), quint32(te - pos)});
            }
        }
        pos = next;
    }
}

QByteArrayView ProfileText::keyBytes(const Entry &entry) const
{
    return QByteArrayView(m_data.constData() + entry.keyStart(), entry.keyTo - entry.keyFrom);
}

void ProfileText::addEntry(Section &section, const Entry &entry)
{
    const qint32 index = qint32(section.entries.size());
    section.entries.push_back(entry);
    // Entries with the same key hash form a chain in file order through nextSameKey, and the chain
    // holds its first and last index.
    Chain &chain = section.keys[keyHash(keyBytes(entry))];
    if (chain.last >= 0)
        section.entries[size_t(chain.last)].nextSameKey = index;
    else
        chain.first = index;
    chain.last = index;
    if (section.cleanKeysBuilt)
        noteCleanKey(section, index);
}

void ProfileText::noteCleanKey(const Section &section, qsizetype entry) const
{
    const QByteArrayView key = keyBytes(section.entries[size_t(entry)]);
    if (!mayBeUncleanPath(key))
        return;
    if (const auto text = m_codec.decode(key)) {
        const QString clean = cleanPath(*text);
        // The earliest entry for a cleaned path keeps its place, just as findKey prefers the
        // earliest of equal keys.
        if (!section.cleanKeys.contains(clean))
            section.cleanKeys.insert(clean, entry);
    }
}

void ProfileText::removeLastEntry(qsizetype sectionIndex)
{
    // Only for the section's last entry whose line reaches the end of m_data, as apply checks with
    // isTail: the data is cut at that line's start.
    Section &section = m_sections[size_t(sectionIndex)];
    const qint32 index = qint32(section.entries.size()) - 1;
    const Entry entry = section.entries.back();
    const quint32 hash = keyHash(keyBytes(entry));
    Chain &chain = section.keys[hash];
    // Entries join chains in index order, so the last entry heading its chain is alone in it.
    if (chain.first == index) {
        section.keys.remove(hash);
    } else {
        qint32 previous = chain.first;
        while (section.entries[size_t(previous)].nextSameKey != index)
            previous = section.entries[size_t(previous)].nextSameKey;
        section.entries[size_t(previous)].nextSameKey = -1;
        chain.last = previous;
    }
    if (section.cleanKeysBuilt) {
        for (auto it = section.cleanKeys.begin(); it != section.cleanKeys.end();) {
            if (it.value() == index)
                it = section.cleanKeys.erase(it);
            else
                ++it;
        }
    }
    section.contentEnd = entry.contentEndBefore;
    section.entries.pop_back();
    m_data.truncate(entry.lineStart);
}

std::optional<QByteArray> ProfileText::encode(QStringView text) const
{
    // Plain ASCII is the same in UTF-8; most paths are, and this spares the converter.
    if (m_codec.isUtf8()) {
        bool ascii = true;
        for (const QChar c : text) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii)
            return text.toLatin1();
    }
    return m_codec.encode(text);
}

qsizetype ProfileText::findSection(QStringView name) const
{
    const QStringView wanted = trimmed(name);
    if (wanted.isEmpty())
        return -1;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        if (m_sections[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
            return qsizetype(i);
    }
    return -1;
}

qsizetype ProfileText::findKey(const Section &section, QByteArrayView key) const
{
    const auto chain = section.keys.constFind(keyHash(key));
    if (chain == section.keys.cend())
        return -1;
    for (qsizetype i = chain->first; i >= 0; i = section.entries[size_t(i)].nextSameKey) {
        // Keys compare byte for byte, case included; of repeated keys the earliest line wins.
        if (keyBytes(section.entries[size_t(i)]) == key)
            return i;
    }
    return -1;
}

std::optional<ProfileText::Found> ProfileText::find(QStringView sectionName, QStringView key) const
{
    const qsizetype si = findSection(sectionName);
    if (si < 0)
        return std::nullopt;
    const Section &section = m_sections[size_t(si)];
    const QStringView wanted = trimmed(key);
    if (wanted.isEmpty())
        return std::nullopt;
    const auto bytes = encode(wanted);
    if (!bytes)
        return std::nullopt;
    if (const qsizetype i = findKey(section, *bytes); i >= 0)
        return Found{si, i};

    // The split at the first "=" cut this key short: the candidates are the entries whose key
    // is the part before that "=", and the line must go on with the rest of the key.
    if (const qsizetype eq = wanted.indexOf(u'='); eq >= 0) {
        // Keys are compared trimmed, as planPut writes them: blanks may stand before the "=".
        const auto prefix = encode(trimmed(wanted.first(eq)));
        if (prefix) {
            const auto chain = section.keys.constFind(keyHash(*prefix));
            for (qsizetype i = chain == section.keys.cend() ? -1 : chain->first; i >= 0;
                 i = section.entries[size_t(i)].nextSameKey) {
                const Entry &entry = section.entries[size_t(i)];
                // Example: for key "a=b" and the line "a=b = c", the stored key is "a". The line
                // goes on with "a=b", then " = ", and the value starts at "c".
                if (keyBytes(entry) != *prefix ||
                    !QByteArrayView(m_data).sliced(entry.keyStart()).startsWith(*bytes))
                    continue;
                const qsizetype valueEnd = entry.valueEnd();
                qsizetype start = entry.keyStart() + bytes->size();
                while (start < valueEnd && isBlank(m_data[start]))
                    ++start;
                if (start >= valueEnd || m_data[start] != '=')
                    continue;
                ++start;
                while (start < valueEnd && isBlank(m_data[start]))
                    ++start;
                // The value start is passed on because the stored one begins right after the
                // line's first "=".
                return Found{si, i, start};
            }
        }
    }

    // An absolute path also matches a key written unclean. The cleaned form of the wanted key is
    // tried first, then any stored key that cleans to the same path: wanted "/x/a" finds "/x//a".
    if (isAbsolutePath(wanted)) {
        const QString clean = cleanPath(wanted.toString());
        if (clean != wanted) {
            if (const auto cleanBytes = encode(clean)) {
                if (const qsizetype i = findKey(section, *cleanBytes); i >= 0)
                    return Found{si, i};
            }
        }
        if (!section.cleanKeysBuilt) {
            // Built once per section, on the first absolute-path lookup that reaches here;
            // addEntry keeps it current and a full reparse drops it.
            section.cleanKeysBuilt = true;
            for (qsizetype i = 0; i < qsizetype(section.entries.size()); ++i)
                noteCleanKey(section, i);
        }
        if (const auto it = section.cleanKeys.constFind(clean); it != section.cleanKeys.cend())
            return Found{si, *it};
    }
    return std::nullopt;
}

std::optional<QString> ProfileText::value(Found at) const
{
    const Entry &entry = m_sections[size_t(at.section)].entries[size_t(at.entry)];
    const char *d = m_data.constData();
    qsizetype start = at.valueStart >= 0 ? at.valueStart : entry.valueStart();
    qsizetype end = entry.valueEnd();
    if (end - start >= 2 && d[start] == d[end - 1] && (d[start] == '"' || d[start] == '\'')) {
        ++start;
        --end;
    }
    return m_codec.decode(QByteArrayView(d + start, end - start));
}

std::vector<ProfileText::Pair> ProfileText::entries(QStringView sectionName) const
{
    std::vector<Pair> out;
    forEachEntry(sectionName, [&out](Pair &&pair) { out.push_back(std::move(pair)); });
    return out;
}

void ProfileText::forEachEntry(QStringView sectionName,
                               const std::function<void(Pair &&)> &each) const
{
    const qsizetype si = findSection(sectionName);
    if (si < 0)
        return;
    const Section &section = m_sections[size_t(si)];
    for (qsizetype i = 0; i < qsizetype(section.entries.size()); ++i) {
        auto key = m_codec.decode(keyBytes(section.entries[size_t(i)]));
        auto text = value(Found{si, i});
        // Entries whose key or value does not decode are passed over, so entryCount may give more
        // than this yields.
        if (key && text)
            each(Pair{Found{si, i}, std::move(*key), std::move(*text)});
    }
}

qsizetype ProfileText::entryCount(QStringView sectionName) const
{
    const qsizetype si = findSection(sectionName);
    return si < 0 ? 0 : qsizetype(m_sections[size_t(si)].entries.size());
}

bool ProfileText::isTail(qsizetype sectionIndex, qsizetype from) const
{
    // A tail means all of these hold: it is the last section, `from` is a valid index, the last
    // entry's line ends the data, and each later entry follows the one before with no other line
    // between.
    if (sectionIndex != qsizetype(m_sections.size()) - 1)
        return false;
    const auto &entries = m_sections[size_t(sectionIndex)].entries;
    if (from < 0 || from >= qsizetype(entries.size()) || entries.back().lineNext() != m_data.size())
        return false;
    for (size_t i = size_t(from) + 1; i < entries.size(); ++i) {
        if (entries[i - 1].lineNext() != entries[i].lineStart)
            return false;
    }
    return true;
}

bool ProfileText::endsWithLineEnd() const
{
    return m_data.size() == m_bodyStart || m_data.endsWith('\r') || m_data.endsWith('\n');
}

ProfileText::Refusal ProfileText::planPut(QStringView sectionName, QStringView key,
                                          QStringView value, PutMode mode, Edit &edit) const
{
    const QStringView section = trimmed(sectionName);
    const QStringView name = trimmed(key);
    // An unreadable UTF-16 file cannot be written back, so every put is refused.
    if (!m_readable)
        return Refusal::NotEncodable;
    // A key that begins like a section header or a comment would not read back as a key.
    if (section.isEmpty() || name.isEmpty() || name.front() == u'[' || name.front() == u';' ||
        holdsLineBreak(section) || holdsLineBreak(name) || holdsLineBreak(value))
        return Refusal::BadText;
    const auto keyBytes = encode(name);
    const bool quoted = needsQuotes(value);
    const auto valueBytes = encode(value);
    if (!keyBytes || !valueBytes)
        return Refusal::NotEncodable;
    QByteArray text;
    text.reserve(keyBytes->size() + valueBytes->size() + 5);
    text += *keyBytes;
    text += '=';
    if (quoted)
        text += '"';
    text += *valueBytes;
    if (quoted)
        text += '"';

    const qsizetype si = findSection(section);
    if (si < 0) {
        const auto sectionBytes = encode(section);
        if (!sectionBytes)
            return Refusal::NotEncodable;
        edit.offset = m_data.size();
        edit.removed = 0;
        // A missing section goes at the end with its one entry, after a line break if the text
        // lacks one; lines written here end in CRLF.
        edit.inserted = (endsWithLineEnd() ? QByteArray() : QByteArrayLiteral("\r\n")) + '[' +
                        *sectionBytes + "]\r\n" + text + "\r\n";
        return Refusal::None;
    }
    const Section &s = m_sections[size_t(si)];
    qsizetype existing = findKey(s, *keyBytes);
    // A key holding "=" was split at its first "=" when its line was parsed, so only find's prefix
    // search matches it.
    if (existing < 0 && name.contains(u'=')) {
        const auto found = find(section, key);
        if (found && found->section == si)
            existing = found->entry;
    }
    if (existing >= 0) {
        // Only an exact key, or for a key with "=" whatever find matches, counts as existing; in
        // Add mode it is refused.
        if (mode == PutMode::Add)
            return Refusal::KeyExists;
        const Entry &entry = s.entries[size_t(existing)];
        qsizetype end = entry.lineNext();
        // The line's own break stays in place: for "k=old\r\n" at 10, the edit replaces the 5
        // bytes from 10 with "k=new".
        while (end > entry.lineStart && (m_data[end - 1] == '\r' || m_data[end - 1] == '\n'))
            --end;
        edit.offset = entry.lineStart;
        edit.removed = end - entry.lineStart;
        edit.inserted = text;
        return Refusal::None;
    }
    // contentEnd lies past a line break unless it is the end of the data, so only there can the
    // last line lack one.
    const bool needsBreak = s.contentEnd == m_data.size() && !endsWithLineEnd();
    edit.offset = s.contentEnd;
    edit.removed = 0;
    if (needsBreak)
        text.prepend("\r\n");
    text += "\r\n";
    edit.inserted = std::move(text);
    return Refusal::None;
}

ProfileText::Edit ProfileText::planRemove(qsizetype sectionIndex,
                                          const std::vector<qsizetype> &entries) const
{
    const Section &section = m_sections[size_t(sectionIndex)];
    std::vector<qsizetype> sorted = entries;
    // Sorted ascending without duplicates; entry indices follow file order, so their line starts
    // ascend too.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() == 1) {
        const Entry &entry = section.entries[size_t(sorted.front())];
        return Edit{entry.lineStart, entry.lineLength, {}};
    }
    // Cut off in place only when they run to the section's last entry.
    if (isTail(sectionIndex, sorted.front()) &&
        sorted.back() - sorted.front() + 1 == qsizetype(sorted.size()) &&
        sorted.back() == qsizetype(section.entries.size()) - 1) {
        const qsizetype from = section.entries[size_t(sorted.front())].lineStart;
        return Edit{from, m_data.size() - from, {}};
    }
    QByteArray out;
    out.reserve(m_data.size());
    qsizetype pos = 0;
    // Otherwise the text is rebuilt without those lines, as one edit over all of it.
    for (const qsizetype i : sorted) {
        const Entry &entry = section.entries[size_t(i)];
        out.append(QByteArrayView(m_data).sliced(pos, entry.lineStart - pos));
        pos = entry.lineNext();
    }
    out.append(QByteArrayView(m_data).sliced(pos));
    return Edit{0, m_data.size(), out};
}

void ProfileText::apply(const Edit &edit)
{
    // An append to text that already ends a line only adds lines, so those are parsed on their
    // own. Without that ending, the last line's stored extent would be stale, so everything is
    // parsed again.
    if (edit.appends(m_data.size()) && endsWithLineEnd()) {
        const qsizetype from = m_data.size();
        m_data.append(edit.inserted);
        parse(from);
        return;
    }
    // Taking back the entries just added, the common case of a failed rename.
    if (!m_sections.empty() && edit.inserted.isEmpty() &&
        edit.offset + edit.removed == m_data.size()) {
        const qsizetype last = qsizetype(m_sections.size()) - 1;
        const auto &entries = m_sections.back().entries;
        // Line starts ascend with entry index, so a binary search finds the first entry at or past
        // the cut.
        auto first = std::partition_point(entries.begin(), entries.end(), [&](const Entry &e) {
            return e.lineStart < edit.offset;
        });
        if (first != entries.end() && first->lineStart == edit.offset &&
            isTail(last, qsizetype(first - entries.begin()))) {
            // The cut starts exactly at an entry and covers only back-to-back entries to the end,
            // so popping them leaves the same bytes the edit would.
            while (!m_sections.back().entries.empty() &&
                   m_sections.back().entries.back().lineStart >= edit.offset)
                removeLastEntry(last);
            return;
        }
    }
    // Any other edit is applied to the bytes and everything is parsed again, the cleaned-path maps
    // included.
    m_data.replace(edit.offset, edit.removed, edit.inserted);
    m_sections.clear();
    parse(m_bodyStart);
}

} // namespace torvane
