#pragma once
// The whole of the event settings: a fixed 544-byte header and the entries,
// each a fire-definition, a class and a template collection. They arrive
// from the relay server as one MFC archive that starts with a magic number.
#include "survey/event_templates.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::int32_t kEventSettingsMagic = 0x01350250;

// The header, byte for byte as the buffer set's first block holds it.
struct sEventingHeader
{
    char text1[260];
    std::int32_t entryCount;  // as the sender gives it; readers size their entries by it
    std::int32_t number1;
    std::int16_t changeCounter;
    std::int16_t number2;
    char text2[260];
    std::int32_t number3;
    std::uint8_t reserved[8];
};
static_assert(sizeof(sEventingHeader) == 544);
static_assert(offsetof(sEventingHeader, entryCount) == 260);
static_assert(offsetof(sEventingHeader, changeCounter) == 268);
static_assert(offsetof(sEventingHeader, text2) == 272);
static_assert(offsetof(sEventingHeader, number3) == 532);

struct sEventingWrapper
{
    std::int32_t number1 = 0;
    CString name;
    std::int32_t number2 = 0;
    Vyk::Event::CFireDefCollection fireDefs;
    Vyk::Event::TemplateClassCollection classes;
    Vyk::Event::TemplateCollection templates;

    void Serialize(CArchive& ar);
};

class CEventingWrapperVector : public CObject
{
public:
    CEventingWrapperVector();
    CEventingWrapperVector(const CEventingWrapperVector& other);
    CEventingWrapperVector& operator=(const CEventingWrapperVector& other);
    ~CEventingWrapperVector() override = default;

    // Loading a payload whose magic number differs throws CArchiveException*
    // (bad schema, "File <path>: (CEventingWrapperVector class)").
    void Serialize(CArchive& ar) override;

    // Header texts are cut to 259 characters and always terminated.
    static void SetHeaderText(char (&field)[260], const CString& text);
    static CString GetHeaderText(const char (&field)[260]);

    std::vector<sEventingWrapper> m_entries;
    sEventingHeader m_header;
};
