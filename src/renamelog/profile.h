#pragma once

#include "platform/textcodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace torvane {

// What the profile format trims from both ends of names and values.
bool isProfileBlank(QChar c);
// A line break or NUL, which no name, key or value of the format can hold.
bool holdsLineBreak(QStringView text);

// The text of one private-profile file, read by the rules the Windows profile functions follow
// and edited one key at a time so that every other byte stays as it was. Keys compare exactly
// (file names are case-sensitive here); section names ignore letter case.
class ProfileText
{
public:
    // An empty file.
    explicit ProfileText(TextCodec codec);
    // The bytes of a file as read. A UTF-16LE byte-order mark makes the file UTF-16; a UTF-8
    // byte-order mark is skipped.
    ProfileText(const QByteArray &fileBytes, TextCodec codec);

    // What the file holds now, in its own encoding. Nothing when a UTF-16 text cannot be put
    // back into UTF-16 (it could not be read either).
    std::optional<QByteArray> fileBytes() const;
    qsizetype size() const { return m_data.size(); }
    bool isUtf16() const { return m_utf16; }

    // An entry: an index into the entries of one section, in file order.
    struct Found
    {
        qsizetype section = -1;
        qsizetype entry = -1;
        qsizetype valueStart = -1; // where the value begins when the key holds "="
    };
    // The entry that answers for `key`: the first whose key is the trimmed `key`; else, for a
    // key holding "=" (which the split at the first "=" can never give), the first line that is
    // `key` itself followed by "="; else, for a path, the first key that is the same path once
    // both are cleaned ("/x//a" and "/x/a").
    std::optional<Found> find(QStringView section, QStringView key) const;
    // The value of an entry with quotes removed; nothing when it is not valid text.
    std::optional<QString> value(Found at) const;
    // Every entry of the first section of that name, in file order, with their text.
    struct Pair
    {
        Found at;
        QString key;
        QString value;
    };
    std::vector<Pair> entries(QStringView section) const;
    // The same, one at a time: a log of a million entries is not held twice.
    void forEachEntry(QStringView section, const std::function<void(Pair &&)> &each) const;
    qsizetype entryCount(QStringView section) const;
    // The place of the first section of that name, or -1.
    qsizetype sectionIndex(QStringView section) const { return findSection(section); }

    // One change of the file's bytes.
    struct Edit
    {
        qsizetype offset = 0;
        qsizetype removed = 0;
        QByteArray inserted;
        bool appends(qsizetype size) const { return offset == size && removed == 0; }
    };
    enum class Refusal {
        None,
        KeyExists,   // add: the key is there already
        BadText,     // a line break, a NUL, or a key the format cannot hold
        NotEncodable // not representable in the file's code set
    };
    enum class PutMode { Replace, Add };
    // The change that writes one entry: the key's line when it exists (Replace), else a new line
    // after the last line of its section, else the section at the end of the file.
    Refusal planPut(QStringView section, QStringView key, QStringView value, PutMode mode,
                    Edit &edit) const;
    // The change that removes the lines of these entries of one section.
    Edit planRemove(qsizetype section, const std::vector<qsizetype> &entries) const;
    void apply(const Edit &edit);

private:
    // An entry's line. Places within the line (two paths at most) count from its start in 32
    // bits: a log of a million entries is indexed in 40 MB instead of 64.
    struct Entry
    {
        qsizetype lineStart;
        qsizetype contentEndBefore; // the section's contentEnd before this line
        quint32 lineLength;         // up to where the next line begins
        quint32 keyFrom, keyTo, valueFrom, valueTo;
        qint32 nextSameKey = -1; // the next entry whose key hashes alike

        qsizetype lineNext() const { return lineStart + lineLength; }
        qsizetype keyStart() const { return lineStart + keyFrom; }
        qsizetype keyEnd() const { return lineStart + keyTo; }
        qsizetype valueStart() const { return lineStart + valueFrom; }
        qsizetype valueEnd() const { return lineStart + valueTo; }
    };
    struct Chain
    {
        qint32 first = -1;
        qint32 last = -1;
    };
    struct Section
    {
        QString name;
        qsizetype contentEnd = 0; // just past the line end of the last non-blank line
        std::vector<Entry> entries;
        QHash<quint32, Chain> keys; // by the key's hash
        // Entries whose key is a path written other than clean, by their clean path.
        mutable QHash<QString, qsizetype> cleanKeys;
        mutable bool cleanKeysBuilt = false;
    };

    void parse(qsizetype from);
    static void reserveEntries(Section &section, QByteArrayView rest);
    void addEntry(Section &section, const Entry &entry);
    void removeLastEntry(qsizetype section);
    void noteCleanKey(const Section &section, qsizetype entry) const;
    std::optional<QByteArray> encode(QStringView text) const;
    qsizetype findSection(QStringView name) const;
    qsizetype findKey(const Section &section, QByteArrayView key) const;
    QByteArrayView keyBytes(const Entry &entry) const;
    bool endsWithLineEnd() const;
    // Whether the entries of the section from `from` on are the last lines of the file, one
    // after the other.
    bool isTail(qsizetype section, qsizetype from) const;

    TextCodec m_codec;
    QByteArray m_data; // in m_codec, also for a UTF-16 file
    qsizetype m_bodyStart = 0;
    bool m_utf16 = false;
    bool m_readable = true; // a UTF-16 file whose text could be read
    std::vector<Section> m_sections;
};

} // namespace torvane
