#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace torvane {

// The entry of the type list that stands for every file.
inline const QString allTypesEntry = QStringLiteral("*");

// The type of a file name: the text after its last dot (the whole name when it has none),
// upper-cased. A name that ends in a dot has no type: it is listed under "*" only.
std::optional<QString> fileType(QStringView name);

// The type list of a folder: "*" and every distinct type of `names` (equal texts after
// upper-casing are one type), all in listing order, so a type that sorts ahead of "*" is first.
QStringList fileTypeList(const QStringList &names);

// The pattern of the main listing for a chosen entry: "*" gives "*.*", TXT gives "*.TXT".
inline QString patternForType(const QString &entry)
{
    return QStringLiteral("*.") + entry;
}

} // namespace torvane
