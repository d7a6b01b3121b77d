#pragma once

#include "platform/textcodec.h"

#include <QByteArray>

namespace torvane {

// How the bytes of a page are text.
struct PageEncoding
{
    TextCodec codec;
    qsizetype bomSize = 0; // a byte-order mark at the start; it is kept as it is
    int unitSize = 1;      // 2 for UTF-16, whose line ends are 16-bit units
    bool bigEndian = false;
};

// A page is read in the encoding it names (a byte-order mark, or a charset in a meta tag within
// its first 1024 bytes, if the platform knows that encoding), else as UTF-8 when it is valid
// UTF-8, else in `fallback` (the system's encoding).
PageEncoding pageEncoding(QByteArrayView page, const TextCodec &fallback);

// The charset that a meta tag in `head` names ("Shift_JIS" from
// <meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">), or empty.
QByteArray declaredCharset(QByteArrayView head);

bool isValidUtf8(QByteArrayView bytes);

} // namespace torvane
