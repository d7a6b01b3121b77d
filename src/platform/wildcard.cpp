/*
 * Matches file names against DOS-style patterns. "*" and "*.*" match everything outright, and a
 * star followed by plain text becomes a case-insensitive suffix test. Any other pattern goes to
 * the backtracking glob.
 */
#include "wildcard.h"

namespace torvane {

namespace {

bool fastPatternSuffix(QStringView pattern, QStringView *suffix)
{
    // "*.TXT" and the like: a star, then plain text.
    if (pattern.size() < 2 || pattern.front() != u'*')
        return false;
    const QStringView rest = pattern.mid(1);
    if (rest.contains(u'*') || rest.contains(u'?'))
        return false;
    *suffix = rest;
    return true;
}

bool globMatch(QStringView pattern, QStringView name)
{
    // Iterative glob with one backtrack point; letters compared case-folded.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            // On a mismatch after a star, the star takes one more character of the name and
            // matching resumes just after it: "a*c" against "abbc" retries "c" at the first b,
            // then at the second b, then matches the final c.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool wildcardMatch(QStringView pattern, QStringView name)
{
    if (pattern == u"*" || pattern == u"*.*")
        return true;
    QStringView suffix;
    if (fastPatternSuffix(pattern, &suffix))
        return name.endsWith(suffix, Qt::CaseInsensitive);
    return globMatch(pattern, name);
}

} // namespace torvane
