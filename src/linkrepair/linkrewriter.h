#pragma once

#include "linkrepair/namereplacer.h"
#include "platform/filesystem.h"
#include "platform/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace torvane {

struct [[nodiscard]] LinkRepairResult
{
    enum class Failure {
        None,
        Open, // the page's links could not be followed
        Read,
        RemoveLeftover,
        CreateWork,
        WriteWork,
        RemoveBackup,
        MakeBackup,
        Replace,
    };
    qint64 hits = 0; // (line, pair) hits: a pair counts once per line in which it replaced
    Failure failure = Failure::None; // why the page was left as it was
    QString failedPath;              // the file that step concerned
    FsResult failedResult;           // the system's error
    QByteArray encoding;             // the encoding the page was read in
    // Lines holding a link marker that were left as read: not valid text in that encoding, or
    // not writable in it once changed.
    qint64 skippedLines = 0;
    // Current names that the page's encoding cannot hold; their pairs were left out.
    QStringList unwritableNames;

    bool ok() const { return failure == Failure::None; }
};

// Repairs the links of one HTML page after files were renamed. Row i pairs the current full
// path of a renamed file (currentPaths[i]) with its former name (formerNames[i]); each row's
// current name is looked up once, as the file system stores it, and a row whose file is gone or
// whose former name is empty is left out. In every line holding "href=", "SRC=" or "background="
// (any letter case) each former name standing as a whole name becomes the current name of the
// first row naming it (see NameReplacer): files that took each other's names keep their links.
//
// The repaired text goes to a work file (page path + "Bk"), the page as it was stays as the
// backup (page path + "BKR", one generation), and the work file then takes the page's place in
// one step: the page path exists at every moment. A page that is a symbolic link is repaired at
// its target and stays a link. On failure the page is left exactly as it was, no work file
// remains, and `failure` says which step failed.
LinkRepairResult fixLinks(const QString &page, const QStringList &currentPaths,
                          const QStringList &formerNames);

// The pairs fixLinks makes of its rows, for repairing several pages with the same rows without
// looking every current name up again for each.
QList<NamePair> linkPairs(const QStringList &currentPaths, const QStringList &formerNames);
LinkRepairResult fixLinks(const QString &page, const QList<NamePair> &pairs);

// The text part of fixLinks: rewrites the bytes of a page and hands the result to `write` in
// order, in pieces; `write` returns false to stop. `fallback` is the encoding of a page that
// names none and is not UTF-8. Lines are split at CR LF, CR or LF; every byte outside a
// replaced name comes out as it went in.
LinkRepairResult rewritePage(QByteArrayView page, const QList<NamePair> &pairs,
                             const TextCodec &fallback,
                             const std::function<bool(QByteArrayView)> &write);

// Whether a line holds one of the link markers, ASCII letters in any case.
bool holdsLinkMarker(QStringView line);

} // namespace torvane
