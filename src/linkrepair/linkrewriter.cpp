#include "linkrepair/linkrewriter.h"

#include "linkrepair/linkforms.h"
#include "linkrepair/pageencoding.h"
#include "platform/durablefile.h"
#include "platform/filesystem.h"
#include "platform/pagefiles.h"

#include <QStringDecoder>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace torvane {

namespace {

constexpr qsizetype chunkSize = qsizetype(1) << 20;

template<typename Unit> bool endsWithMarker(const Unit *text, qsizetype equals)
{
    // (c | 0x20) == letter holds for exactly that letter in either case.
    const auto endsWith = [&](const char *word, qsizetype length) {
        if (equals < length)
            return false;
        for (qsizetype k = 0; k < length; ++k) {
            if ((char16_t(text[equals - length + k]) | 0x20) != char16_t(word[k]))
                return false;
        }
        return true;
    };
    return endsWith("href", 4) || endsWith("src", 3) || endsWith("background", 10);
}

// The same test on raw bytes. Exact for UTF-8; in other ASCII-compatible encodings it may also
// answer yes for a second byte that looks like a letter, which the decoded line then settles.
bool mayHoldLinkMarker(QByteArrayView line)
{
    const char *data = line.data();
    const char *end = data + line.size();
    for (const char *p = data; p < end;) {
        const void *found = std::memchr(p, '=', size_t(end - p));
        if (!found)
            return false;
        const char *eq = static_cast<const char *>(found);
        if (endsWithMarker(reinterpret_cast<const unsigned char *>(data), eq - data))
            return true;
        p = eq + 1;
    }
    return false;
}

// Hands bytes on in large pieces.
class Output
{
public:
    explicit Output(const std::function<bool(QByteArrayView)> &write) : m_write(write)
    {
        m_buffer.reserve(chunkSize);
    }

    bool failed() const { return m_failed; }

    void add(QByteArrayView bytes)
    {
        if (m_failed || bytes.isEmpty())
            return;
        if (bytes.size() >= chunkSize) {
            flush();
            if (!m_failed)
                m_failed = !m_write(bytes);
            return;
        }
        m_buffer.append(bytes);
        if (m_buffer.size() >= chunkSize)
            flush();
    }

    void flush()
    {
        if (!m_failed && !m_buffer.isEmpty())
            m_failed = !m_write(m_buffer);
        m_buffer.resize(0);
    }

private:
    const std::function<bool(QByteArrayView)> &m_write;
    QByteArray m_buffer;
    bool m_failed = false;
};

struct LineEnd
{
    qsizetype at;     // where the line's text ends
    qsizetype length; // bytes of the end: 0 (last line without one), 1 or 2 units
};

// Finds line ends of a one-byte-unit page, keeping the next CR and LF so each is searched once.
class ByteLines
{
public:
    explicit ByteLines(QByteArrayView page) : m_page(page) {}

    LineEnd next(qsizetype from)
    {
        if (m_cr < from)
            m_cr = find('\r', from);
        if (m_lf < from)
            m_lf = find('\n', from);
        const qsizetype at = std::min(m_cr, m_lf);
        if (at == m_page.size())
            return {at, 0};
        if (m_page[at] == '\r' && at + 1 < m_page.size() && m_page[at + 1] == '\n')
            return {at, 2};
        return {at, 1};
    }

private:
    qsizetype find(char c, qsizetype from) const
    {
        const void *p = std::memchr(m_page.data() + from, c, size_t(m_page.size() - from));
        return p ? static_cast<const char *>(p) - m_page.data() : m_page.size();
    }

    QByteArrayView m_page;
    qsizetype m_cr = -1;
    qsizetype m_lf = -1;
};

char16_t unitAt(QByteArrayView page, qsizetype at, bool bigEndian)
{
    const auto b0 = char16_t(uchar(page[at]));
    const auto b1 = char16_t(uchar(page[at + 1]));
    return bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
}

LineEnd nextUtf16LineEnd(QByteArrayView page, qsizetype from, bool bigEndian)
{
    qsizetype at = from;
    for (; at + 1 < page.size(); at += 2) {
        const char16_t u = unitAt(page, at, bigEndian);
        if (u == u'\n')
            return {at, 2};
        if (u == u'\r') {
            const bool crlf = at + 3 < page.size() && unitAt(page, at + 2, bigEndian) == u'\n';
            return {at, crlf ? 4 : 2};
        }
    }
    return {page.size(), 0};
}

QString rawUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(unitAt(bytes, 2 * i, bigEndian));
    return text;
}

// Decodes and encodes lines strictly. UTF-8, the usual case, goes into one buffer reused from
// line to line.
class LineCodec
{
public:
    explicit LineCodec(const TextCodec &codec)
        : m_codec(codec),
          m_utf8(QStringConverter::Utf8,
                 QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
    {}

    // The view stays valid until the next call.
    std::optional<QStringView> decode(QByteArrayView raw)
    {
        if (!m_codec.isUtf8()) {
            std::optional<QString> text = m_codec.decode(raw);
            if (!text)
                return std::nullopt;
            m_buffer = std::move(*text);
            return QStringView(m_buffer);
        }
        m_utf8.resetState();
        m_buffer.resize(m_utf8.requiredSpace(raw.size()));
        const QChar *end = m_utf8.appendToBuffer(m_buffer.data(), raw);
        if (m_utf8.hasError())
            return std::nullopt;
        return QStringView(m_buffer.constData(), end - m_buffer.constData());
    }

    std::optional<QByteArray> encode(QStringView text) const
    {
        // Text decoded strictly, with names the codec accepted put in at whole characters, is
        // valid UTF-16: no check needed on this path.
        if (!m_codec.isUtf8())
            return m_codec.encode(text);
        return text.toUtf8();
    }

private:
    TextCodec m_codec;
    QStringDecoder m_utf8;
    QString m_buffer;
};

// How many bytes each character of a line takes, where the first byte tells: enough to find the
// bytes of a changed stretch in the line as read, so that nothing around it is encoded again (a
// character with two encodings, like ∵ in Shift_JIS, would come back as the other one).
enum class CharBytes { Unknown, Utf8, ShiftJis, EucJp, DoubleByte, Gb18030 };

CharBytes charBytesOf(const QByteArray &name)
{
    const QByteArray upper = name.toUpper();
    if (upper == "UTF-8")
        return CharBytes::Utf8;
    if (upper == "CP932" || upper == "SHIFT_JIS" || upper == "WINDOWS-31J" || upper == "SJIS")
        return CharBytes::ShiftJis;
    if (upper == "EUC-JP")
        return CharBytes::EucJp;
    if (upper == "GB18030")
        return CharBytes::Gb18030;
    if (upper == "GBK" || upper == "GB2312" || upper == "CP936" || upper == "EUC-KR" ||
        upper == "CP949" || upper == "BIG5" || upper == "WINDOWS-936" || upper == "WINDOWS-949")
        return CharBytes::DoubleByte;
    return CharBytes::Unknown;
}

// The bytes and UTF-16 units of the character that starts with `lead`; {0, 0} when unknown.
std::pair<int, int> charAt(CharBytes kind, QByteArrayView raw, qsizetype at)
{
    const auto lead = uchar(raw[at]);
    if (lead < 0x80)
        return {1, 1};
    switch (kind) {
    case CharBytes::Utf8:
        if (lead >= 0xF0)
            return {4, 2};
        return {lead >= 0xE0 ? 3 : 2, 1};
    case CharBytes::ShiftJis:
        return {(lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1, 1};
    case CharBytes::EucJp:
        return {lead == 0x8F ? 3 : (lead == 0x8E || lead >= 0xA1) ? 2 : 1, 1};
    case CharBytes::DoubleByte:
        return {lead >= 0x81 && lead <= 0xFE ? 2 : 1, 1};
    case CharBytes::Gb18030:
        if (at + 1 < raw.size() && uchar(raw[at + 1]) >= 0x30 && uchar(raw[at + 1]) <= 0x39)
            return {4, lead >= 0x90 ? 2 : 1};
        return {2, 1};
    case CharBytes::Unknown:
        break;
    }
    return {0, 0};
}

// Where the units at `positions` (ascending) of a line's text begin in its bytes `raw`; nothing
// when that cannot be told for sure (the layout does not add up to the text read).
std::optional<std::vector<qsizetype>> byteOffsets(QByteArrayView raw, qsizetype units,
                                                  const PageEncoding &encoding, CharBytes kind,
                                                  const std::vector<qsizetype> &positions)
{
    std::vector<qsizetype> out;
    out.reserve(positions.size());
    if (encoding.unitSize == 2 || raw.size() == units) {
        // A unit of two bytes; or no character of the line took more than one byte.
        for (const qsizetype p : positions)
            out.push_back(p * encoding.unitSize);
        return out;
    }
    if (kind == CharBytes::Unknown)
        return std::nullopt;
    qsizetype at = 0;
    qsizetype unit = 0;
    size_t next = 0;
    while (true) {
        while (next < positions.size() && positions[next] == unit) {
            out.push_back(at);
            ++next;
        }
        if (next < positions.size() && positions[next] < unit)
            return std::nullopt; // inside a character
        if (at == raw.size())
            break;
        const auto [bytes, count] = charAt(kind, raw, at);
        if (bytes == 0 || at + bytes > raw.size())
            return std::nullopt;
        at += bytes;
        unit += count;
    }
    if (unit != units || next != positions.size())
        return std::nullopt;
    return out;
}

LinkRepairResult failed(LinkRepairResult::Failure failure, const QString &path,
                        const FsResult &result)
{
    LinkRepairResult out;
    out.failure = failure;
    out.failedPath = path;
    out.failedResult = result;
    return out;
}

LinkRepairResult::Failure failureOf(SwapResult::Step step)
{
    using Failure = LinkRepairResult::Failure;
    switch (step) {
    case SwapResult::Step::None:
        break;
    case SwapResult::Step::RemoveLeftover:
        return Failure::RemoveLeftover;
    case SwapResult::Step::CreateWork:
        return Failure::CreateWork;
    case SwapResult::Step::WriteWork:
        return Failure::WriteWork;
    case SwapResult::Step::RemoveBackup:
        return Failure::RemoveBackup;
    case SwapResult::Step::MakeBackup:
        return Failure::MakeBackup;
    case SwapResult::Step::Replace:
        return Failure::Replace;
    }
    return Failure::None;
}

} // namespace

bool holdsLinkMarker(QStringView line)
{
    for (qsizetype eq = line.indexOf(u'='); eq >= 0; eq = line.indexOf(u'=', eq + 1)) {
        if (endsWithMarker(line.utf16(), eq))
            return true;
    }
    return false;
}

LinkRepairResult rewritePage(QByteArrayView page, const QList<NamePair> &pairs,
                             const TextCodec &fallback,
                             const std::function<bool(QByteArrayView)> &write)
{
    LinkRepairResult result;
    const PageEncoding encoding = pageEncoding(page, fallback);
    const TextCodec &codec = encoding.codec;
    result.encoding = codec.name();

    QList<NamePair> usable;
    for (const NamePair &pair : pairs) {
        if (pair.former.isEmpty() || pair.current.isEmpty())
            continue;
        if (!codec.encode(pair.current)) {
            result.unwritableNames.append(pair.current);
            continue;
        }
        usable.append(pair);
    }
    NameReplacer replacer(usable);
    LinkForms forms(usable);

    Output output(write);
    if (replacer.isEmpty()) {
        output.add(page);
        output.flush();
        return result;
    }

    const bool wide = encoding.unitSize == 2;
    // In UTF-8 the byte test is exact; elsewhere the decoded line has the last word.
    const bool exactByteTest = codec.isUtf8();
    ByteLines byteLines(page);
    LineCodec lines(codec);
    const CharBytes charBytes = charBytesOf(codec.name());
    std::vector<qsizetype> positions;
    qsizetype copiedTo = 0; // bytes up to here are handed on or will be as they are
    qsizetype at = encoding.bomSize;
    while (at < page.size() && !output.failed()) {
        const LineEnd end =
            wide ? nextUtf16LineEnd(page, at, encoding.bigEndian) : byteLines.next(at);
        const QByteArrayView raw = page.sliced(at, end.at - at);
        const qsizetype lineStart = at;
        at = end.at + end.length;

        std::optional<QStringView> text;
        if (wide) {
            if (!holdsLinkMarker(rawUtf16(raw, encoding.bigEndian)))
                continue;
            text = lines.decode(raw);
        } else {
            if (!mayHoldLinkMarker(raw))
                continue;
            text = lines.decode(raw);
            if (text && !exactByteTest && !holdsLinkMarker(*text))
                continue;
        }
        if (!text) {
            ++result.skippedLines;
            continue;
        }

        NameReplacer::LineResult line = replacer.apply(*text);
        forms.addTo(*text, replacer, line);
        if (line.hits == 0)
            continue;
        if (!line.changed) {
            result.hits += line.hits;
            continue;
        }
        // The changes go into the line's own bytes; where their place there cannot be told,
        // the whole line is written anew. UTF-8 and UTF-16 write each character one way only,
        // so there writing the line anew is the same and quicker.
        positions.clear();
        for (const NameReplacer::Edit &edit : line.edits) {
            positions.push_back(edit.begin);
            positions.push_back(edit.end);
        }
        const bool oneWay = codec.isUtf8() || wide;
        const auto offsets =
            oneWay ? std::nullopt : byteOffsets(raw, text->size(), encoding, charBytes, positions);
        QByteArray bytes;
        bool writable = true;
        if (offsets) {
            qsizetype from = 0;
            for (size_t e = 0; e < line.edits.size() && writable; ++e) {
                const std::optional<QByteArray> put = lines.encode(line.edits[e].text);
                writable = put.has_value();
                if (writable) {
                    bytes += raw.sliced(from, (*offsets)[2 * e] - from);
                    bytes += *put;
                    from = (*offsets)[2 * e + 1];
                }
            }
            bytes += raw.sliced(from);
        } else {
            const std::optional<QByteArray> whole = lines.encode(line.text);
            writable = whole.has_value();
            if (writable)
                bytes = *whole;
        }
        if (!writable) {
            ++result.skippedLines;
            continue;
        }
        result.hits += line.hits;
        output.add(page.sliced(copiedTo, lineStart - copiedTo));
        output.add(bytes);
        copiedTo = end.at;
    }
    output.add(page.sliced(copiedTo));
    output.flush();
    return result;
}

QList<NamePair> linkPairs(const QStringList &currentPaths, const QStringList &formerNames)
{
    // A pair's current name is the same for every line: look it up once.
    QList<NamePair> pairs;
    const qsizetype rows = std::min(currentPaths.size(), formerNames.size());
    for (qsizetype i = 0; i < rows; ++i) {
        if (formerNames[i].isEmpty())
            continue;
        const QString current = storedName(currentPaths[i]);
        if (!current.isEmpty())
            pairs.append({formerNames[i], current});
    }
    return pairs;
}

LinkRepairResult fixLinks(const QString &page, const QStringList &currentPaths,
                          const QStringList &formerNames)
{
    return fixLinks(page, linkPairs(currentPaths, formerNames));
}

LinkRepairResult fixLinks(const QString &page, const QList<NamePair> &pairs)
{
    using Failure = LinkRepairResult::Failure;
    const ResolvedPath resolved = resolveLinks(page);
    if (!resolved.result)
        return failed(Failure::Open, page, resolved.result);
    const QString target = resolved.path;
    const FileContents contents = readRegularFile(target);
    if (!contents.result)
        return failed(Failure::Read, target, contents.result);

    LinkRepairResult result;
    const SwapResult swap =
        writeAndSwap(target, target + u"Bk", target + u"BKR", [&](DurableFile &work) {
            FsResult written;
            qint64 offset = 0;
            result =
                rewritePage(contents.bytes, pairs, TextCodec::system(), [&](QByteArrayView bytes) {
                    written = work.writeAt(offset, bytes);
                    offset += bytes.size();
                    return written.ok();
                });
            return written;
        });
    if (!swap.ok())
        return failed(failureOf(swap.failedStep), swap.path, swap.result);
    return result;
}

} // namespace torvane
