#pragma once
// CFixDef: how position fixes are generated during a survey (mode, interval,
// numbering, trigger input and behaviour flags), in its MFC archive, settings
// and packed file-record forms.
#include "platform/mfc/carray.h"
#include "platform/mfc/cfile.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "settings/settings_provider.h"

#include <cstdint>

#pragma pack(push, 1)
// The packed fix record of files: 28 bytes, little-endian.
struct sFixRecord {
    std::int32_t Mode;
    float PreloadTime;
    float Interval;
    float TriggerTimeout;
    std::int32_t SOLFix;
    std::int32_t Increment;
    std::uint8_t PortNumber;
    std::uint8_t Flags;
    std::uint8_t Reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(sFixRecord) == 28);

// Name of a fix mode, "Unknown" outside 0 to 6.
CString GetFixModeName(int mode);

class CFixDef : public CObject {
    DECLARE_SERIAL(CFixDef)

public:
    enum eFlags : std::int32_t {
        FLAG_RESET_ON_RECORD = 0x01,
        FLAG_RESET_UNIQUE = 0x02,
        FLAG_GENERATE_ON_RECORD = 0x04,
        FLAG_GENERATE_UNIQUE = 0x08,
        FLAG_BEEP_ON_FIX = 0x10,
        RECORD_FLAGS = 0x1F,
    };

    CFixDef();
    CFixDef(const CFixDef& other) : CObject() { *this = other; }
    CFixDef& operator=(const CFixDef& other);
    bool operator!=(const CFixDef& other) const;

    void SetDefaults();
    void Serialize(CArchive& ar) override;

    int LoadSettings(ISettingsProvider& provider);
    void SaveSettings(ISettingsProvider& provider) const;

    // A short file leaves the object unchanged and gives 0; else 1.
    int ReadRecord(CFile& file, BOOL withVersion);
    int WriteRecord(CFile& file) const;
    void ToRecord(sFixRecord& record) const;

    CString GetDescription(int mode = -1) const;
    CString GetModeName(int mode = -1) const;
    static int GetModeNames(CStringArray& names, CDWordArray& modes);
    CString Dump(const char* location) const;

    std::int32_t Schema;
    std::int32_t Mode;
    std::int32_t SOLFix;
    std::int32_t Increment;
    std::int32_t PortNumber;
    double Interval;
    double PreloadTime;
    double TriggerTimeout;
    std::int32_t Flags;

private:
    void NormaliseImportedFlags();
};
