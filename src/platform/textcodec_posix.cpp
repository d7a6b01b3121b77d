#include "textcodec.h"

#include <langinfo.h>

namespace torvane {

QByteArray TextCodec::systemCodeSetName()
{
    // Qt sets the locale from the environment at start; without an application object the C
    // locale is in force, and Qt treats file names as UTF-8 then too.
    const char *codeset = ::nl_langinfo(CODESET);
    const QByteArray name(codeset ? codeset : "");
    if (name.isEmpty() || name == "ANSI_X3.4-1968")
        return "UTF-8";
    return name;
}

} // namespace torvane
