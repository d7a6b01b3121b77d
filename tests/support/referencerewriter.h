#pragma once

#include "linkrepair/namereplacer.h"
#include "platform/textcodec.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The plain reading of link repair, to hold the fast rewriter against (tests and fuzzing).

// Every row in turn searches the line as read for its former name, in any letter case, and
// replaces each occurrence that stands as a whole name (what stands before and after it cannot
// belong to the same file name in link text) and that holds no text an earlier replacement took.
// Inserted names are never searched. Gives the rows that hit.
int referenceReplace(QString &line, const QList<torvane::NamePair> &pairs);

struct ReferencePage
{
    QByteArray bytes;
    qint64 hits = 0;
};

// A page rewritten line by line: lines split at CR LF, CR or LF; a line holding a link marker is
// decoded in the page's encoding, replaced by referenceReplace, and encoded again when it
// changed. A line that does not decode or encode stays as it was; so do rows whose current name
// the encoding cannot hold.
ReferencePage referenceRewrite(QByteArrayView page, const QList<torvane::NamePair> &pairs,
                               const torvane::TextCodec &fallback);

// Whether the rewriter's page `ours` says what the plain reading `reference` says: the same bytes,
// or lines that differ only where the plain reading wrote a character again in its other encoding
// (the rewriter keeps the bytes it read), so that they read as the same text.
bool sameAsReference(QByteArrayView ours, QByteArrayView reference, QByteArrayView page,
                     const torvane::TextCodec &fallback);
