#pragma once
// The ellipsoid of a datum in the older library: its name, axes and derived
// constants in the program's current length unit, and optionally the datum's
// grid (a HARN-type grid) and prime meridian. Records are built once and only
// read while positions are converted; nothing here fails or throws but for a
// failed allocation of the name.
#include "geodesy_legacy/datum_record.h"
#include "platform/mfc/cstring.h"

#include <memory>
#include <ostream>

class CGeographicPoint;
class CGeocentricPoint;

// The prime meridian of a datum: its longitude east of Greenwich.
class CMeridian
{
public:
    // Id -1, "Greenwich", longitude 0.
    CMeridian();
    CMeridian(const char* name, double longitudeDegrees, int id);

    int GetId() const { return m_id; }
    const CString& GetName() const { return m_name; }
    double GetLongitude() const { return m_longitude; } // radians

    // In place; the result is also returned.
    double ToGreenwich(double& longitude) const { return longitude += m_longitude; }
    double FromGreenwich(double& longitude) const { return longitude -= m_longitude; }
    void RotateToGreenwich(double& x, double& y) const;
    void RotateFromGreenwich(double& x, double& y) const;

private:
    int m_id;
    CString m_name;
    double m_longitude;
    double m_cos;
    double m_sin;
};

// The grid a datum may carry (a HARN grid of the NADCON reader): shifts a
// position in place, radians; a position outside leaves it unchanged.
class CDatumGrid
{
public:
    virtual ~CDatumGrid() = default;
    virtual void Forward(double& latitude, double& longitude) const = 0;
    virtual void Inverse(double& latitude, double& longitude) const = 0;
    // 3 for HARN grids, 2 for NADCON, -1 when not loaded.
    virtual int GetGridType() const = 0;
};

class CEllipsoid
{
public:
    // No name, zero axes, unit 1.0.
    CEllipsoid();
    // From both axes in unitOfAxes (metres per unit), scaled into the current unit.
    CEllipsoid(const char* name, double a, double b, double unitOfAxes);
    // From a and 1/f (0: a sphere) in unitOfA, scaled into targetUnit (0: the
    // current unit). The second axis is ignored.
    CEllipsoid(const char* name, double a, double ignoredAxis, double invFlattening, double unitOfA,
               double targetUnit = 0.0);
    // From a datum of the setup record, into the current unit; the name is the
    // 20 characters at byte 23 without trailing white space.
    explicit CEllipsoid(const DatumRecord& datum);
    CEllipsoid(const CEllipsoid& other) { Assign(other); }
    CEllipsoid& operator=(const CEllipsoid& other)
    {
        Assign(other);
        return *this;
    }

    const CString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    double GetA() const { return m_a; }
    double GetB() const { return m_b; }
    double GetE2() const { return m_e2; }
    double GetEp2() const { return m_ep2; }
    double GetF() const { return m_f; }
    double GetUnit() const { return m_unit; }

    // Radii for s = sin(latitude): prime vertical, meridian; W(s) and V(t = cos).
    double Nu(double s) const;
    double Rho(double s) const;
    double W(double s) const;
    double V(double t) const;

    // The output's ellipsoid becomes this record. With a meridian, the
    // longitude is east of the datum's meridian. Never fail; allocate nothing.
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) const;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) const;
    // Latitude and height of a point at distance r from the axis and z from
    // the equatorial plane (r > 0), closed form.
    void GeocentricLatitudeHeight(double r, double z, double& latitude, double& height) const;

    // Shifts by the grid when it is a HARN grid (type 3); the second form
    // whatever its type. Nothing without a grid.
    void ApplyGrid(CGeographicPoint& point, bool forward) const;
    void ApplyAnyGrid(CGeographicPoint& point, bool forward) const;
    // Adds (forward) or subtracts the meridian's longitude; nothing without one.
    void ApplyPrimeMeridian(double& longitude, bool forward) const;

    // Attached by whoever builds the record; shared by assigned copies.
    void SetGrid(std::shared_ptr<const CDatumGrid> grid) { m_grid = std::move(grid); }
    void SetMeridian(std::shared_ptr<const CMeridian> meridian) { m_meridian = std::move(meridian); }
    const CDatumGrid* GetGrid() const { return m_grid.get(); }
    const CMeridian* GetMeridian() const { return m_meridian.get(); }

    // Every field; grid and meridian are shared. Self-assignment does nothing.
    void Assign(const CEllipsoid& other);
    // "Datum ellipsoid: ", "Semi-major axis: ", "Semi-minor axis: " lines.
    void Print(std::ostream& out) const;
    // Writes each failing check to standard output; true when none failed.
    bool Validate() const;

    // -1 when a number is 0; 1 when the axes or 1/f differ (a sphere always);
    // 4 when the name also begins with the reference's prefix and holds its
    // tag; else 3.
    int IsWgs84() const;
    int IsGrs80() const;
    int IsInternational1924() const;
    int IsClarke1866() const;
    int IsBessel1841() const;
    int IsAiry1830() const;
    int IsAiryModified1849() const;

private:
    void SetAxes(double a, double b);
    int CompareWith(double a, double invFlattening, const char* prefix, const char* tag) const;

    CString m_name;
    double m_a = 0.0;
    double m_b = 0.0;
    double m_e2 = 0.0;
    double m_ep2 = 0.0;
    double m_f = 0.0;
    double m_unit = 1.0;
    std::shared_ptr<const CDatumGrid> m_grid;
    std::shared_ptr<const CMeridian> m_meridian;
};

// A longitude brought into [-pi - 1e-8, pi + 1e-8] by whole turns.
double NormalizeLongitude(double longitude);
