/*
 * Copies, searches, hex-converts and splits byte arrays. Both ways of splitting first put a
 * delimiter before and after a copy of the data, so that each piece lies between two delimiters
 * and the ends need no special case. They then walk from delimiter to delimiter and hand the range
 * between to AddPiece, which drops empty ones. The public split methods clear the result and
 * refuse empty input before this starts, so the final array size is the number of pieces.
 */
#include "core/byte_array_ex.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool Contains(const CByteArray& set, BYTE b)
{
    const BYTE* first = set.GetData();
    return first != nullptr && std::find(first, first + set.GetSize(), b) != first + set.GetSize();
}

CByteArrayEx Framed(const CByteArray& frame, const CByteArray& data)
{
    CByteArrayEx working(frame);
    working.AppendData(data.GetData(), static_cast<int>(data.GetSize()));
    working.AppendData(frame.GetData(), static_cast<int>(frame.GetSize()));
    return working;
}

} // namespace

void CByteArrayEx::ByteArrayCopyCompact(const CByteArray& other)
{
    SetData(other.GetData(), static_cast<int>(other.GetSize()));
}

void CByteArrayEx::SetData(const void* data, int len)
{
    const int size = data != nullptr && len > 0 ? len : 0;
    SetSize(size);
    // Runs after SetSize, so that the capacity shrinks to the new size.
    FreeExtra();
    if (size > 0)
        std::memcpy(GetData(), data, static_cast<size_t>(size));
}

int CByteArrayEx::AppendData(const void* data, int len)
{
    const int oldSize = static_cast<int>(GetSize());
    // Framed relies on this for empty data, whose pointer may be null.
    if (len <= 0 || data == nullptr)
        return oldSize;
    SetSize(oldSize + len);
    std::memcpy(GetData() + oldSize, data, static_cast<size_t>(len));
    return oldSize + len;
}

bool CByteArrayEx::operator==(const CByteArrayEx& other) const
{
    // The size test keeps memcmp away from the possibly null pointers of empty arrays.
    return GetSize() == other.GetSize() &&
           (GetSize() == 0 || std::memcmp(GetData(), other.GetData(), GetSize()) == 0);
}

int CByteArrayEx::FindByte(BYTE b, int start, bool backwards) const
{
    const int size = static_cast<int>(GetSize());
    if (size == 0 || start < 0 || start > size - 1)
        return -1;
    const BYTE* data = GetData();
    if (backwards) {
        for (int i = size - 1; i >= 0; --i)
            if (data[i] == b)
                return i;
        return -1;
    }
    for (int i = start; i < size; ++i)
        if (data[i] == b)
            return i;
    return -1;
}

int CByteArrayEx::FindOneOf(const CByteArray& set, int start) const
{
    const int size = static_cast<int>(GetSize());
    if (size == 0 || set.GetSize() == 0 || start < 0 || start > size - 1)
        return -1;
    for (int i = start; i < size; ++i)
        if (Contains(set, GetData()[i]))
            return i;
    return -1;
}

bool CByteArrayEx::MatchesAt(const CByteArray& pattern, int position) const
{
    const INT_PTR length = pattern.GetSize();
    // The backwards search passes negative positions when fewer bytes than the pattern precede the
    // end it tries; they count as no match.
    return position >= 0 && position + length <= GetSize() &&
           std::memcmp(GetData() + position, pattern.GetData(), static_cast<size_t>(length)) == 0;
}

int CByteArrayEx::FindSequence(const CByteArray& pattern, int start, int minSpan,
                               bool backwards) const
{
    const int size = static_cast<int>(GetSize());
    const int length = static_cast<int>(pattern.GetSize());
    if (size == 0 || length == 0 || start < 0 || start > size - 1)
        return -1;
    if (backwards) {
        for (int end = size - 1; end >= 0; --end)
            if (MatchesAt(pattern, end - (length - 1)))
                return end - length + 1;
        return -1;
    }
    for (int j = start; j + length <= size; ++j) {
        if (!MatchesAt(pattern, j))
            continue;
        const int last = j + length - 1;
        // The span runs from start to the last byte of the match. With start 3, a two-byte match
        // at 3 ends at 4 and spans 1, so a minSpan of 2 rejects it and the search resumes at 4,
        // where an overlapping match can still count.
        if (minSpan == -1 || last - start >= minSpan)
            return last;
    }
    return -1;
}

void CByteArrayEx::FromHexString(const CString& hex)
{
    RemoveAll();
    const int count = hex.GetLength() / 2;
    if (count == 0)
        return;
    SetSize(count);
    const char* text = hex.GetString();
    for (int i = 0; i < count; ++i) {
        const char pair[3] = {text[2 * i], text[2 * i + 1], '\0'};
        unsigned value = 0;
        // A pair that fails keeps the zero SetSize gave it. One valid leading digit is enough to
        // scan, so "4G" gives 4.
        if (std::sscanf(pair, "%2X", &value) == 1)
            SetAt(i, static_cast<BYTE>(value & 0xFF));
    }
}

void CByteArrayEx::HexDump(CString& out, int bytesPerLine, bool withOffsets) const
{
    out.Empty();
    const int size = static_cast<int>(GetSize());
    if (size == 0)
        return;
    char buffer[64];
    if (bytesPerLine <= 0) {
        for (int i = 0; i < size; ++i) {
            std::snprintf(buffer, sizeof buffer, "%02X", GetData()[i]);
            out += buffer;
        }
        return;
    }
    // The decimal digit count of the size, which also suffices for hexadecimal offsets. A size of
    // 20 gives 2 and the format "%2d %02X: ", so at 16 bytes per line the second line starts with
    // "16 10: ". The early return for size 0 keeps zero out of log10.
    const int digits = static_cast<int>(std::floor(std::log10(size))) + 1;
    char offsetFormat[32];
    std::snprintf(offsetFormat, sizeof offsetFormat, "%%%dd %%0%dX: ", digits, digits);
    for (int line = 0; line < size; line += bytesPerLine) {
        if (withOffsets) {
            std::snprintf(buffer, sizeof buffer, offsetFormat, line, line);
            out += buffer;
        }
        for (int i = line; i < std::min(size, line + bytesPerLine); ++i) {
            std::snprintf(buffer, sizeof buffer, "%02X ", GetData()[i]);
            out += buffer;
        }
        out += '\n';
    }
}

void CByteArrayExArray::AddPiece(const CByteArray& working, int first, int last)
{
    // Adjacent delimiters, or one at either end of the data, leave an empty range.
    if (last < first)
        return;
    // Add takes a non-const reference, so the piece needs a name.
    CByteArrayEx piece(working.GetData() + first, last - first + 1);
    Add(piece);
}

int CByteArrayExArray::SplitAtSet(const CByteArray& data, const CByteArray& delimiters)
{
    const CByteArray& frame = delimiters;
    CByteArrayEx first;
    // One byte of the set is enough as a frame, since any member ends a piece. The callers ensure
    // that the set is not empty.
    first.SetData(frame.GetData(), 1);
    const CByteArrayEx working = Framed(first, data);
    int previous = -1;
    for (int i = 0; i < static_cast<int>(working.GetSize()); ++i) {
        if (!Contains(delimiters, working[i]))
            continue;
        // False only for the leading frame byte. Splitting 41 2C 42 at 2C scans 2C 41 2C 42 2C,
        // with delimiters at 0, 2 and 4 and pieces at 1 and 3.
        if (previous >= 0)
            AddPiece(working, previous + 1, i - 1);
        previous = i;
    }
    return static_cast<int>(GetSize());
}

int CByteArrayExArray::SplitAt(const CByteArray& data, BYTE delimiter)
{
    RemoveAll();
    if (data.GetSize() == 0)
        return -1;
    CByteArrayEx set(&delimiter, 1);
    return SplitAtSet(data, set);
}

int CByteArrayExArray::SplitAtAny(const CByteArray& data, const CByteArray& delimiters)
{
    RemoveAll();
    if (data.GetSize() == 0 || delimiters.GetSize() == 0)
        return -1;
    return SplitAtSet(data, delimiters);
}

int CByteArrayExArray::SplitAtSequence(const CByteArray& data, const CByteArray& delimiter,
                                       int minLength)
{
    RemoveAll();
    if (data.GetSize() == 0 || delimiter.GetSize() == 0)
        return -1;
    const int length = static_cast<int>(delimiter.GetSize());
    const CByteArrayEx working = Framed(delimiter, data);
    // Finds the leading frame, so previousEnd starts at length - 1.
    int previousEnd = working.FindSequence(delimiter, 0, -1, false);
    while (previousEnd >= 0 && previousEnd + 1 < static_cast<int>(working.GetSize())) {
        const int end = working.FindSequence(delimiter, previousEnd + 1, minLength, false);
        if (end < 0)
            break;
        // FindSequence returned the delimiter's last byte, so the piece ends at end - length. For
        // 41 0D 0A 42 split at 0D 0A, previousEnd is 1 and end is 4, giving the piece at 2; the
        // next end is 7, giving the piece at 5.
        AddPiece(working, previousEnd + 1, end - length);
        previousEnd = end;
    }
    return static_cast<int>(GetSize());
}
