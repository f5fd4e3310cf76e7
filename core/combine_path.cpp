/*
 * Looks at the two characters that meet at the seam and drops, keeps or adds a separator.
 */
#include "core/combine_path.h"

namespace {

bool IsSeparator(char ch) { return ch == '\\' || ch == '/'; }

} // namespace

CString CombinePath(const CString& first, const CString& second)
{
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    const bool firstEnds = IsSeparator(first[first.GetLength() - 1]);
    const bool secondStarts = IsSeparator(second[0]);
    // "a\" and "/b" give "a\b": the first path's separator stays.
    if (firstEnds && secondStarts)
        return first + second.Mid(1);
    if (firstEnds || secondStarts)
        return first + second;
    return first + "\\" + second;
}
