#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>

// Small helpers for tests that look at files by path, shared so that each test program need not
// carry its own copy.

// The names sorted by code point.
QStringList sorted(QStringList names);

// Every entry of a folder (not recursive), dot-names included, sorted by code point. Qt reads
// names as UTF-8 here, so equal text means equal bytes.
QStringList entriesOf(const QString &folder);

// What the file holds; empty when it cannot be read.
QByteArray readFile(const QString &path);

// A rename log as a run writes it: "[renames]", then one line per "new=former" pair, both names
// taken in `folder` unless the former one is a full path already.
QByteArray logOf(const QString &folder, const QStringList &pairs);

// The first of `names` that no folder of this system can hold (a line break, '"' or a trailing
// blank on Windows); empty when it can hold them all.
QString firstNameRefusedHere(const QStringList &names);

// Skips a test whose files cannot exist on this system, naming one.
#define SKIP_UNLESS_NAMES_EXIST_HERE(names)                                                        \
    do {                                                                                           \
        const QString refused_ = firstNameRefusedHere(names);                                      \
        if (!refused_.isEmpty())                                                                   \
            QSKIP(qPrintable(QLatin1String("this system's folders cannot hold the name ") +        \
                             refused_));                                                           \
    } while (false)

// Bytes of a literal that holds NULs.
template<std::size_t N> QByteArray raw(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}
