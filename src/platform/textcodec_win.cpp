#include "textcodec.h"

#include <windows.h>

namespace torvane {

QByteArray TextCodec::systemCodeSetName()
{
    // The ANSI code page: 932 on a Japanese Windows, 65001 where the user chose UTF-8.
    const UINT page = ::GetACP();
    if (page == CP_UTF8)
        return "UTF-8";
    return "CP" + QByteArray::number(page);
}

} // namespace torvane
