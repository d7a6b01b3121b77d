/*
 * Reads the tick of each preview row, in row order, into a list.
 */
#include "previewrows.h"

#include "ui/listmodels.h"
#include "ui/mainform.h"

QList<bool> ticks(const torvane::Mainform &w)
{
    QList<bool> result;
    for (int i = 0; i < w.preview().rowCount(); ++i)
        result.append(w.preview().isTicked(i));
    return result;
}
