#pragma once
// One datum of the geodetic setup record: 72 bytes, little-endian, read and
// written in place (the setup record embeds five of them).
//   0 id (int32)   4 datum name (19 bytes)   23 ellipsoid name (20 characters
//   read, up to 21 bytes)   44 option id (int16)   46 option type (int16)
//   48 a (double)   56 metres per unit of a (double)   64 1/f (double)
#include "platform/mfc/cstring.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

struct DatumRecord
{
    static constexpr std::size_t kSize = 72;
    static constexpr std::size_t kIdOffset = 0;
    static constexpr std::size_t kNameOffset = 4;
    static constexpr std::size_t kNameWidth = 19;
    static constexpr std::size_t kEllipsoidNameOffset = 23;
    static constexpr std::size_t kEllipsoidNameWidth = 20;
    static constexpr std::size_t kOptionIdOffset = 44;
    static constexpr std::size_t kOptionTypeOffset = 46;
    static constexpr std::size_t kAxisOffset = 48;
    static constexpr std::size_t kAxisUnitOffset = 56;
    static constexpr std::size_t kInvFlatteningOffset = 64;

    std::array<std::uint8_t, kSize> bytes{};

    std::int32_t GetId() const { return Read<std::int32_t>(kIdOffset); }
    void SetId(std::int32_t id) { Write(kIdOffset, id); }
    std::int16_t GetOptionId() const { return Read<std::int16_t>(kOptionIdOffset); }
    void SetOptionId(std::int16_t id) { Write(kOptionIdOffset, id); }
    std::int16_t GetOptionType() const { return Read<std::int16_t>(kOptionTypeOffset); }
    void SetOptionType(std::int16_t type) { Write(kOptionTypeOffset, type); }
    double GetAxis() const { return Read<double>(kAxisOffset); }
    void SetAxis(double a) { Write(kAxisOffset, a); }
    double GetAxisUnit() const { return Read<double>(kAxisUnitOffset); }
    void SetAxisUnit(double metresPerUnit) { Write(kAxisUnitOffset, metresPerUnit); }
    double GetInvFlattening() const { return Read<double>(kInvFlatteningOffset); }
    void SetInvFlattening(double invFlattening) { Write(kInvFlatteningOffset, invFlattening); }

    // The text up to its first zero byte, at most the width.
    CString GetName() const { return ReadText(kNameOffset, kNameWidth); }
    CString GetEllipsoidName() const { return ReadText(kEllipsoidNameOffset, kEllipsoidNameWidth); }
    // Cut to the width; the rest of the field is zero-filled.
    void SetName(const char* name) { WriteText(kNameOffset, kNameWidth, name); }
    void SetEllipsoidName(const char* name) { WriteText(kEllipsoidNameOffset, kEllipsoidNameWidth, name); }

private:
    template <class T>
    T Read(std::size_t offset) const
    {
        T value;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    }
    template <class T>
    void Write(std::size_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof value);
    }
    CString ReadText(std::size_t offset, std::size_t width) const
    {
        const char* text = reinterpret_cast<const char*>(bytes.data() + offset);
        return CString(text, static_cast<int>(strnlen(text, width)));
    }
    void WriteText(std::size_t offset, std::size_t width, const char* text)
    {
        std::memset(bytes.data() + offset, 0, width);
        if (text != nullptr)
            std::memcpy(bytes.data() + offset, text, strnlen(text, width));
    }
};

static_assert(std::endian::native == std::endian::little, "the record is read in place");
static_assert(sizeof(DatumRecord) == DatumRecord::kSize);
static_assert(DatumRecord::kNameOffset + DatumRecord::kNameWidth == DatumRecord::kEllipsoidNameOffset);
static_assert(DatumRecord::kEllipsoidNameOffset + DatumRecord::kEllipsoidNameWidth <= DatumRecord::kOptionIdOffset);
static_assert(DatumRecord::kOptionTypeOffset == DatumRecord::kOptionIdOffset + 2);
static_assert(DatumRecord::kAxisOffset % 8 == 0 && DatumRecord::kInvFlatteningOffset + 8 == DatumRecord::kSize);
