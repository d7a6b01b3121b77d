#include "lognames.h"

namespace torvane {

std::optional<qint64> logNumber(QStringView name)
{
    constexpr QStringView prefix = u"Rename";
    constexpr QStringView suffix = u".log";
    if (name.size() < prefix.size() + suffix.size() ||
        !name.startsWith(prefix, Qt::CaseInsensitive) ||
        !name.endsWith(suffix, Qt::CaseInsensitive))
        return std::nullopt;
    const QStringView digits = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.isEmpty())
        return 0;
    // Decimal without leading zeros, as the log naming writes it.
    if (digits.front() == u'0' || digits.size() > 18)
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QString logName(qint64 number)
{
    return number == 0 ? QStringLiteral("Rename.log")
                       : u"Rename" + QString::number(number) + u".log";
}

QString latestLog(const QStringList &names)
{
    QString best;
    qint64 bestNumber = -1;
    for (const QString &name : names) {
        const auto n = logNumber(name);
        if (n && *n > bestNumber) {
            bestNumber = *n;
            best = name;
        }
    }
    return best;
}

QString newLogName(const QStringList &entryNames)
{
    const QString latest = latestLog(entryNames);
    return latest.isEmpty() ? logName(0) : logName(*logNumber(latest) + 1);
}

} // namespace torvane
