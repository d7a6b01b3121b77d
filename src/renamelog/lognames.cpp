#include "lognames.h"

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView prefix = u"Rename";
constexpr QStringView suffix = u".log";

// Whether the number written `a` is below the one written `b` (digits without leading zeros).
bool below(QStringView a, QStringView b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The decimal number one past `digits`.
QString nextNumber(QStringView digits)
{
    QString next = digits.toString();
    qsizetype i = next.size() - 1;
    for (; i >= 0 && next[i] == u'9'; --i)
        next[i] = u'0';
    if (i >= 0)
        next[i] = QChar(next[i].unicode() + 1);
    else
        next.prepend(u'1');
    return next;
}

} // namespace

std::optional<QStringView> logDigits(QStringView name)
{
    // The first letter alone rules out most names; every name of a folder is asked.
    if (name.size() < prefix.size() + suffix.size() || (name.front().unicode() | 0x20) != u'r' ||
        !name.startsWith(prefix, Qt::CaseInsensitive) ||
        !name.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Decimal without leading zeros, as the log naming writes it.
    if (!digits.isEmpty() && digits.front() == u'0')
        return std::nullopt;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return digits;
}

QString latestLog(const QStringList &names)
{
    QString best;
    QStringView bestDigits;
    for (const QString &name : names) {
        const auto digits = logDigits(name);
        if (digits && (best.isEmpty() || below(bestDigits, *digits))) {
            best = name;
            bestDigits = logDigits(best).value();
        }
    }
    return best;
}

QString newLogName(const QStringList &entryNames)
{
    const QString latest = latestLog(entryNames);
    if (latest.isEmpty())
        return u"Rename.log"_s;
    return prefix + nextNumber(*logDigits(latest)) + suffix;
}

} // namespace torvane
