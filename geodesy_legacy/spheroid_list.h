#pragma once
// The spheroids the older library numbers by the codes of "SPHEROID.DAT".
//
// The file is text. Its first line is the version line ("V<n>"; a first line
// without 'V' is version 0 and is consumed all the same). Every further line
// that is not empty and does not begin with '#' is one entry, numbered 1, 2, ...
// in file order, its fields separated by '*':
//   version > 0: code*name*a*1/f[*alternative code]
//   version 0:   name*a*1/f[*alternative code]   (the code is the entry's number)
//   below 0:     no field is read.
// Numbers are read leniently (no number reads as 0); a in metres; 1/f above
// 1000 is stored as 0, a sphere. No entry is rejected.
#include "platform/mfc/clist.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

class CSpheroidInfo : public CObject
{
    DECLARE_DYNAMIC(CSpheroidInfo)

public:
    CSpheroidInfo() = default;
    ~CSpheroidInfo() override { Clear(); }

    void Clear();
    // |(unitOfA / unit) a - a_i| / a_i <= 1e-10 and |1/f - 1/f_i| / 1/f_i <=
    // 3e-9; a sphere entry matches only 1/f = 0.
    bool Matches(double a, double invFlattening, double unitOfA) const;

    int m_nCode = -1;
    CString m_strName;
    double m_dA = 0.0;
    double m_dB = 0.0;
    double m_dInvFlattening = 0.0;
    double m_dUnit = 1.0;        // metres per unit of a
    int m_nAlternativeCode = -1; // <= 0: none
};

class CSpheroidList : public CList<CSpheroidInfo*, CSpheroidInfo*>
{
public:
    static constexpr const char* kFileName = "SPHEROID.DAT";

    CSpheroidList() : CList(10) {}
    ~CSpheroidList() override { RemoveAll(); }
    CSpheroidList(const CSpheroidList&) = delete;
    CSpheroidList& operator=(const CSpheroidList&) = delete;

    // Deletes every entry.
    void RemoveAll();
    // Empties the list and reads the file: 1 after a complete read, 0 when it
    // cannot be opened or reading fails (a file error is logged with a message
    // box where boxes are on; the entries read so far stay).
    int Load(const char* path);
    // "SPHEROID.DAT" of the current folder, else of data folder 23.
    int Load();
    static bool FileExists();
    // The path Load() reads: the current folder's file when it exists, else
    // the one of data folder 23.
    static CString DefaultFilePath();

    // Null when none. By code or positive alternative code.
    const CSpheroidInfo* FindByCode(int code) const;
    // Both names trimmed, case ignored.
    const CSpheroidInfo* FindByName(const char* name) const;
    // a in the entry's unit, tolerances as CSpheroidInfo::Matches with unit 1.
    const CSpheroidInfo* FindByAxes(double a, double invFlattening) const;

private:
    void ReadLines(class CStdioFile& file);
};

// The name of the code in a list loaded from the default file; empty when none.
CString GetSpheroidName(int code);
