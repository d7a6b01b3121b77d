// Feeds arbitrary bytes to the link rewriter as a page and holds what it writes against the plain
// line-by-line reading: the same text (the same bytes but where the plain reading writes a
// character again in its other encoding) and the same count of places repaired. Pages holding "%"
// or
// "&" are only run, not compared: the plain reading does not decode escaped names in link values.

#include "linkrepair/linkrewriter.h"
#include "support/referencerewriter.h"

#include <cstdint>
#include <cstdlib>

using namespace torvane;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QList<NamePair> pairs{
        {u"a.jpg"_s, u"b.jpg"_s},     {u"写真.png"_s, u"photo.png"_s},
        {u"x.gif"_s, u"y.gif"_s},     {u"y.gif"_s, u"z.gif"_s},
        {u"IMG.JPG"_s, u"IMG.jpg"_s}, {u"photo 1.jpg"_s, u"2 photo.jpg"_s}};
    static const TextCodec fallback = *TextCodec::forName("Shift_JIS");
    QByteArray out;
    const LinkRepairResult result = rewritePage(page, pairs, fallback, [&](QByteArrayView piece) {
        out.append(piece);
        return true;
    });
    if (page.contains('%') || page.contains('&'))
        return 0;
    const ReferencePage plain = referenceRewrite(page, pairs, fallback);
    if (!sameAsReference(out, plain.bytes, page, fallback) || result.hits != plain.hits)
        std::abort();
    return 0;
}
