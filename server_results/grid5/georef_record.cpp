/*
 * Converts the georeference object between a record in memory and its payload, a fixed part of 158
 * bytes followed by the text. Write appends the fields in order while Read fetches them at
 * absolute offsets, so a change to one must be matched in the other. Read checks the sizes before
 * it assigns anything to the record.
 */
#include "server_results/grid5/georef_record.h"

#include <bit>
#include <cstring>

namespace Vyk {

static_assert(std::endian::native == std::endian::little, "georeference records are little-endian");

namespace georef_record_detail {

void PutDoubles(std::vector<std::uint8_t>& out, std::initializer_list<double> values)
{
    for (double v : values) {
        std::uint8_t bytes[8];
        std::memcpy(bytes, &v, 8);
        out.insert(out.end(), bytes, bytes + 8);
    }
}

double DoubleAt(const std::uint8_t* p, std::size_t offset)
{
    double v;
    std::memcpy(&v, p + offset, sizeof v);
    return v;
}

} // namespace georef_record_detail

std::vector<std::uint8_t> GeorefRecord::Write() const
{
    namespace d = georef_record_detail;
    std::vector<std::uint8_t> out;
    out.reserve(georef_fixed_size + crsText.size());
    d::PutDoubles(out, {x.min, x.max, y.min, y.max, z.min, z.max});
    d::PutDoubles(out, {four[0], four[1], four[2], four[3]});
    // The box is stored a second time at bytes 80 to 127, which Read skips; leaving it out would
    // move the three doubles from 128 and everything behind them.
    d::PutDoubles(out, {x.min, x.max, y.min, y.max, z.min, z.max});
    d::PutDoubles(out, {three[0], three[1], three[2]});
    out.push_back(byte1);
    out.push_back(byte2);
    const std::int32_t length = static_cast<std::int32_t>(crsText.size());
    std::uint8_t lengthBytes[4];
    std::memcpy(lengthBytes, &length, 4);
    out.insert(out.end(), lengthBytes, lengthBytes + 4);
    out.insert(out.end(), crsText.begin(), crsText.end());
    return out;
}

bool GeorefRecord::Read(const std::uint8_t* payload, std::size_t size, int version)
{
    namespace d = georef_record_detail;
    if (version < 0 || version > georef_record_version || payload == nullptr || size < georef_fixed_size)
        return false;
    std::int32_t length = 0;
    // The text length sits at 154, after 19 doubles (152 bytes) and two single bytes.
    std::memcpy(&length, payload + 154, sizeof length);
    // The subtraction cannot wrap because size is at least 158 here: a payload of 200 bytes admits
    // a text of up to 42.
    if (length < 0 || static_cast<std::uint64_t>(length) > size - georef_fixed_size)
        return false;
    x = {d::DoubleAt(payload, 0), d::DoubleAt(payload, 8)};
    y = {d::DoubleAt(payload, 16), d::DoubleAt(payload, 24)};
    z = {d::DoubleAt(payload, 32), d::DoubleAt(payload, 40)};
    for (std::size_t i = 0; i < four.size(); ++i)
        four[i] = d::DoubleAt(payload, 48 + 8 * i);
    for (std::size_t i = 0; i < three.size(); ++i)
        three[i] = d::DoubleAt(payload, 128 + 8 * i);
    byte1 = payload[152];
    byte2 = payload[153];
    // No coordinate-system catalogue here: the definition stays as stored.
    crsText.assign(reinterpret_cast<const char*>(payload + georef_fixed_size), static_cast<std::size_t>(length));
    return true;
}

} // namespace Vyk
