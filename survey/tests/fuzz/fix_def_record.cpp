// The packed fix record of files, with and without its version byte, as
// CFixDef::ReadRecord takes it from a file, then used as the settings
// dialog and the log use it.
#include "platform/mfc/cmemfile.h"
#include "survey/fix_def.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const BOOL withVersion = (data[0] & 1) != 0;
    CMemFile file(const_cast<BYTE*>(data + 1), static_cast<UINT>(size - 1));
    CFixDef fix;
    const CFixDef before = fix;
    if (!fix.ReadRecord(file, withVersion)) {
        // A short file leaves the object as it was.
        if (fix != before)
            __builtin_trap();
        return 0;
    }
    fix.GetDescription();
    fix.GetModeName();
    fix.Dump("fuzz");
    CMemFile out;
    fix.WriteRecord(out);
    out.SeekToBegin();
    CFixDef again;
    if (!again.ReadRecord(out, TRUE) || again.Mode != fix.Mode || again.Flags != fix.Flags)
        __builtin_trap();
    return 0;
}
