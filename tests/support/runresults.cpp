/*
 * Collects the former name of each failure a rename run reports, in order.
 */
#include "runresults.h"

QStringList failedNames(const torvane::RenameRunResult &result)
{
    QStringList names;
    for (const torvane::RenameFailure &failure : result.failures)
        names.append(failure.formerName);
    return names;
}
