#pragma once
// CByteArrayEx: a CByteArray with construction from raw memory and strings,
// comparison, searching, a hex dump and hex parsing. CByteArrayExArray splits
// byte arrays into pieces at delimiters. Positions are zero-based; -1 means
// "not found".
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"

class CByteArrayEx : public CByteArray
{
public:
    CByteArrayEx() = default;
    CByteArrayEx(const void* data, int len) { SetData(data, len); }
    CByteArrayEx(const CByteArray& other) { ByteArrayCopyCompact(other); }
    CByteArrayEx(const CByteArrayEx& other) : CByteArray() { ByteArrayCopyCompact(other); }
    explicit CByteArrayEx(const CString& text) { SetData(text.GetString(), text.GetLength()); }
    CByteArrayEx& operator=(const CByteArrayEx& other)
    {
        if (this != &other)
            ByteArrayCopyCompact(other);
        return *this;
    }

    // Copies the other array and frees the spare capacity.
    void ByteArrayCopyCompact(const CByteArray& other);
    void SetData(const void* data, int len);
    // Returns the new size; len 0 leaves the array untouched.
    int AppendData(const void* data, int len);

    bool operator==(const CByteArrayEx& other) const;
    bool operator!=(const CByteArrayEx& other) const { return !(*this == other); }

    // Backwards gives the last occurrence in the whole array; start is then
    // only range-tested.
    int FindByte(BYTE b, int start, bool backwards) const;
    int FindOneOf(const CByteArray& set, int start) const;
    // Forwards: the position of the last byte of the first match that ends at
    // least minSpan bytes after start (minSpan -1: any). Backwards: the start
    // of the last match.
    int FindSequence(const CByteArray& pattern, int start, int minSpan, bool backwards) const;

    // Pairs of hex digits; a pair that does not scan gives 0, an odd last
    // character is ignored.
    void FromHexString(const CString& hex);
    // bytesPerLine 0: "%02X" of every byte on one line; otherwise lines of
    // "%02X " with an optional decimal and hexadecimal offset in front.
    void HexDump(CString& out, int bytesPerLine, bool withOffsets) const;

private:
    bool MatchesAt(const CByteArray& pattern, int position) const;
};

class CByteArrayExArray : public CArray<CByteArrayEx, CByteArrayEx&>
{
public:
    // Each empties the array, adds the non-empty pieces and returns their
    // number, or -1 for empty data (or an empty delimiter set or sequence).
    int SplitAt(const CByteArray& data, BYTE delimiter);
    int SplitAtAny(const CByteArray& data, const CByteArray& delimiters);
    // An occurrence of the delimiter counts only when it ends at least
    // minLength bytes after the previous one (-1: always); others stay data.
    int SplitAtSequence(const CByteArray& data, const CByteArray& delimiter, int minLength);

private:
    int SplitAtSet(const CByteArray& data, const CByteArray& delimiters);
    void AddPiece(const CByteArray& working, int first, int last);
};
