/*
 * Implements points that carry a name, an ellipsoid pointer and coordinates, converts them between
 * geocentric and geographic form, and prints them. Conversions copy the name here and leave the
 * arithmetic to the source point's ellipsoid. Checked longitudes pass through SetLongitude, which
 * the three-value constructor and both Set overloads share. The global default ellipsoid is read
 * when a point is constructed without one, so it has to be installed before such points are made.
 */
#include "geodesy_legacy/geo_points.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

CEllipsoid* g_DefaultEllipsoid = nullptr;

namespace {

// The 1e-8 margin keeps a longitude that rounding pushed just past pi as it is, instead of
// flipping it to the other sign.
constexpr double kPointLongitudeLow = -std::numbers::pi - 1e-8;
constexpr double kPointLongitudeHigh = std::numbers::pi + 1e-8;
constexpr double kPointThreePi = 9.42477796076938;
constexpr double kPointTwoPi = 2.0 * std::numbers::pi;

// Null gives null, so an unnamed point stays distinct from one named with an empty text.
std::unique_ptr<char[]> CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const std::size_t size = std::strlen(text) + 1;
    auto copy = std::make_unique<char[]>(size);
    std::memcpy(copy.get(), text, size);
    return copy;
}

} // namespace

CNamedPoint::CNamedPoint() : m_pEllipsoid(g_DefaultEllipsoid) {}

CNamedPoint::CNamedPoint(const CNamedPoint& other) : m_name(CopyText(other.GetName())), m_pEllipsoid(other.m_pEllipsoid)
{
}

CNamedPoint& CNamedPoint::operator=(const CNamedPoint& other)
{
    if (&other != this) {
        CopyName(other);
        m_pEllipsoid = other.m_pEllipsoid;
    }
    return *this;
}

void CNamedPoint::SetName(const char* name)
{
    // The copy is complete before the old text is freed, so passing the point's own GetName()
    // works.
    m_name = CopyText(name);
}

void CNamedPoint::CopyName(const CNamedPoint& other)
{
    if (&other != this)
        m_name = CopyText(other.GetName());
}

// The source needs an ellipsoid: it is dereferenced without a check, here and in the other
// conversions between the two forms.
CGeocentricPoint::CGeocentricPoint(const CGeographicPoint& point) : CNamedPoint(point.GetEllipsoid())
{
    CopyName(point);
    point.GetEllipsoid()->GeographicToGeocentric(point, *this);
}

CGeocentricPoint& CGeocentricPoint::operator=(const CGeographicPoint& point)
{
    CopyName(point);
    point.GetEllipsoid()->GeographicToGeocentric(point, *this);
    return *this;
}

CGeographicPoint::CGeographicPoint(double latitude, double longitude, double height)
    : Latitude(latitude), Height(height)
{
    // Goes through the range rule rather than the initializer list; a rejected value leaves the
    // member's initial 0.
    SetLongitude(longitude);
}

CGeographicPoint::CGeographicPoint(const CGeocentricPoint& point) : CNamedPoint(point.GetEllipsoid())
{
    CopyName(point);
    point.GetEllipsoid()->GeocentricToGeographic(point, *this);
}

CGeographicPoint& CGeographicPoint::operator=(const CGeocentricPoint& point)
{
    CopyName(point);
    point.GetEllipsoid()->GeocentricToGeographic(point, *this);
    return *this;
}

void CGeographicPoint::Set(double latitude, double longitude, double height)
{
    Latitude = latitude;
    // The result is dropped: a rejected longitude keeps its previous value while latitude and
    // height still change. Callers that must know call SetLongitude themselves.
    SetLongitude(longitude);
    Height = height;
}

void CGeographicPoint::Set(double latitude, double longitude, double height, const CEllipsoid* ellipsoid)
{
    Set(latitude, longitude, height);
    SetEllipsoid(ellipsoid);
}

bool CGeographicPoint::SetLongitude(double longitude)
{
    // At most one turn is added or removed: 3.5 becomes 3.5 - 6.2832 = -2.7832, while 10.0 lies
    // beyond 3 pi and is refused. NaN fails every comparison and ends in the last branch.
    if (longitude >= kPointLongitudeLow && longitude <= kPointLongitudeHigh)
        Longitude = longitude;
    else if (longitude > kPointLongitudeHigh && longitude <= kPointThreePi)
        Longitude = longitude - kPointTwoPi;
    else if (longitude < kPointLongitudeLow && longitude >= -kPointThreePi)
        Longitude = longitude + kPointTwoPi;
    else
        return false;
    return true;
}

void CGeographicPoint::ApplyEllipsoidGrid(bool forward)
{
    if (GetEllipsoid() != nullptr)
        GetEllipsoid()->ApplyGrid(*this, forward);
}

void CGeographicPoint::ToGreenwich()
{
    // Without an ellipsoid or a meridian the longitude stays untouched.
    const CMeridian* meridian = GetEllipsoid() ? GetEllipsoid()->GetMeridian() : nullptr;
    if (meridian != nullptr && meridian->GetLongitude() != 0.0)
        meridian->ToGreenwich(Longitude);
}

void CGeographicPoint::FromGreenwich()
{
    const CMeridian* meridian = GetEllipsoid() ? GetEllipsoid()->GetMeridian() : nullptr;
    if (meridian != nullptr && meridian->GetLongitude() != 0.0)
        meridian->FromGreenwich(Longitude);
}

bool InitDefaultEllipsoid(CEllipsoid* ellipsoid)
{
    if (g_DefaultEllipsoid != nullptr)
        return false;
    g_DefaultEllipsoid = ellipsoid;
    return true;
}

bool SetDefaultEllipsoid(CEllipsoid* ellipsoid)
{
    // Points hold plain pointers to the old default, so they need another ellipsoid before further
    // use. The argument must not be the current default, which is deleted here.
    delete g_DefaultEllipsoid;
    g_DefaultEllipsoid = ellipsoid;
    return true;
}

void ReleaseDefaultEllipsoid()
{
    delete g_DefaultEllipsoid;
    // Null lets InitDefaultEllipsoid install a new one and makes a second release harmless.
    g_DefaultEllipsoid = nullptr;
}

// An angle of 0.5 is 28.64789 degrees, so kind 1 gives "28:38:52.4031N" and -0.5 the same digits
// with "S".
char* FormatDmsText(int kind, double angle, char* buffer, std::size_t bufferSize)
{
    if (buffer == nullptr || bufferSize == 0)
        return buffer;
    // The sign is taken before rounding, so a tiny negative angle still shows "S", "W" or "-"
    // beside zeros.
    const bool negative = angle < 0.0;
    char prefix[2] = {};
    char letter[2] = {};
    const char* degreeFormat = "%.0f";
    switch (kind) {
    case 0: break;
    case 1:
        letter[0] = negative ? 'S' : 'N';
        degreeFormat = "%2.0f";
        break;
    case 2:
        letter[0] = negative ? 'W' : 'E';
        degreeFormat = "%3.0f";
        break;
    case 3: prefix[0] = negative ? '-' : '+'; break;
    case 4: prefix[0] = negative ? '-' : ' '; break;
    default: prefix[0] = '?'; break;
    }
    // Rounded to 0.0001 arc second first, so 59.99995" carries into the minute.
    const double units = std::floor(std::fabs(angle * 57.29577951308232) * 3.6e7 + 0.5);
    const double degrees = units / 3.6e7;
    const double whole = std::floor(degrees);
    const double minutesAll = (degrees - whole) * 60.0;
    const double minutes = std::floor(minutesAll);
    const double seconds = (minutesAll - minutes) * 60.0;
    char degreeText[32];
    // Formatted separately because the width depends on the kind; kind 2 pads 7 degrees with two
    // blanks.
    std::snprintf(degreeText, sizeof degreeText, degreeFormat, whole);
    std::snprintf(buffer, bufferSize, "%s%s:%02.0f:%07.4f%s", prefix, degreeText, minutes, seconds, letter);
    return buffer;
}

std::ostream& operator<<(std::ostream& out, const CNamedPoint& point)
{
    // A null name must not reach the stream as a char pointer, so it prints as empty text. No line
    // end follows; the derived operators add it.
    out << "Point: " << (point.GetName() ? point.GetName() : "") << "\n"
        << "Datum: " << (point.GetEllipsoid() ? point.GetEllipsoid()->GetName().GetString() : "");
    return out;
}

std::ostream& operator<<(std::ostream& out, const CGeocentricPoint& point)
{
    // The cast selects the base class operator; without it this one would call itself endlessly.
    out << static_cast<const CNamedPoint&>(point) << "\n"
        << "X: " << point.X << "\n"
        << "Y: " << point.Y << "\n"
        << "Z: " << point.Z << std::endl;
    return out;
}

std::ostream& operator<<(std::ostream& out, const CGeographicPoint& point)
{
    // Two buffers, because FormatDmsText returns the one it was given and both texts go into one
    // statement.
    char latitude[40];
    char longitude[40];
    out << static_cast<const CNamedPoint&>(point) << "\n"
        << "Latitude:  " << FormatDmsText(1, point.Latitude, latitude, sizeof latitude) << "\n"
        << "Longitude: " << FormatDmsText(2, point.Longitude, longitude, sizeof longitude) << "\n"
        << "Height:    " << point.Height << std::endl;
    return out;
}
