#pragma once
// Output definitions: four int32 values, the first of them the key a list is
// searched by, and the list of them with its own versioned byte form on a
// CFile (little-endian, no gaps):
//   uint8 list version (2; absent in older streams), int32 count, then per
//   definition: uint8 element version (only from list version 2), Key,
//   Value1, Value2 (int32), and Value3 (int32) for element version 1.
#include "platform/mfc/carray.h"
#include "platform/mfc/cfile.h"
#include "platform/mfc/cobject.h"

#include <cstdint>

class COutputDef : public CObject
{
public:
    COutputDef() = default;
    // CObject cannot be copied; the array needs copies of its elements.
    COutputDef(const COutputDef& other) : CObject() { *this = other; }
    ~COutputDef() override = default;

    // Never fails.
    COutputDef& operator=(const COutputDef& other);
    bool operator==(const COutputDef& other) const;
    bool operator!=(const COutputDef& other) const { return !(*this == other); }
    void Clear();

    // With `hasVersion` one version byte first (else version 0): version 0
    // reads Key, Value1 and Value2 and zeroes Value3, version 1 reads all
    // four, any other version reads nothing more and keeps the fields.
    // Throws CFileException* (endOfFile) on a short read, and what CFile
    // throws.
    void Read(CFile& file, bool hasVersion);
    // Version byte 1 and the four fields. Throws what CFile throws.
    void Write(CFile& file) const;

    std::int32_t Key = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    std::int32_t Value3 = 0; // element version 1 and later
};

class COutputDefList : public CArray<COutputDef, COutputDef&>
{
public:
    COutputDefList() = default;
    COutputDefList(const COutputDefList&) = delete;
    COutputDefList& operator=(const COutputDefList&) = delete;
    ~COutputDefList() override { RemoveAll(); }

    // The first definition with the key; null when none. Never fail.
    COutputDef* Find(std::int32_t key);
    const COutputDef* Find(std::int32_t key) const;
    // Same count and fields as other (the list itself: nothing). Throws
    // std::bad_alloc.
    void CopyFrom(const COutputDefList& other);
    bool operator==(const COutputDefList& other) const;
    bool operator!=(const COutputDefList& other) const { return !(*this == other); }

    // Reads a list as the header describes (the list version byte only with
    // `hasVersion`); returns the number of definitions visited. Throws
    // CInvalidArgException* for a negative count or one the bytes left in
    // the file cannot hold (before anything is allocated),
    // CFileException* on a short read and what CFile throws.
    int Read(CFile& file, bool hasVersion);
    // List version 2, the count and every definition; returns the count.
    // Throws what CFile throws.
    int Write(CFile& file) const;
};
