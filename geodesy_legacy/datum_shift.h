#pragma once
// The older library's datum shift: a transformation between two ellipsoid
// records, "from" and "to". A point on "from" goes forward, a point on "to"
// goes back. The base class is the seven-parameter similarity transformation
// of geocentric coordinates (optionally about a rotation centre); subclasses
// replace the transformation and reuse the base parameters for their Helmert
// step. A shift never owns its ellipsoid records.
#include "geodesy_legacy/geo_points.h"

#include <cstddef>
#include <cstdint>
#include <ostream>

class CGridPoint;

// One datum transformation of the geodetic setup (88 bytes, read in place).
struct DatumTransformationRecord
{
    std::int32_t fromDatum = 0;
    std::int32_t toDatum = 0;
    std::int32_t flags = 0;        // bit 0: 0 position vector, 1 coordinate frame
    std::int32_t rotationUnit = 0; // 0 arc-seconds, 1 micro-radians
    std::int32_t shiftModelId = 0;
    std::int32_t shiftType = 0;
    std::int32_t methodKind = 0;
    std::int32_t methodKindCopy = 0;
    double dX = 0.0, dY = 0.0, dZ = 0.0;
    double rX = 0.0, rY = 0.0, rZ = 0.0;
    double ppm = 0.0;
};
static_assert(sizeof(DatumTransformationRecord) == 88);
static_assert(offsetof(DatumTransformationRecord, dX) == 32);
static_assert(offsetof(DatumTransformationRecord, ppm) == 80);

// A rotation centre of a transformation (40 bytes, read in place).
struct RotationCentreRecord
{
    std::int32_t fromDatum = 0;
    std::int32_t toDatum = 0;
    std::int32_t flag = 0; // 1 defined, 0 not defined
    std::int32_t reserved = 0;
    double x = 0.0, y = 0.0, z = 0.0;
};
static_assert(sizeof(RotationCentreRecord) == 40);
static_assert(offsetof(RotationCentreRecord, x) == 16);

class CDatumShift
{
public:
    CDatumShift();
    CDatumShift(const CDatumShift&) = default;
    CDatumShift& operator=(const CDatumShift&) = default;
    virtual ~CDatumShift() = default;

    // The projection parameters of the system definition (seven values).
    virtual int Initialize(const double* projectionParameters);
    virtual int SetModel(int shiftModelId);
    virtual int Prepare();
    // Kept for the slot order; nothing calls it.
    virtual void Notify(int value);
    virtual void GridToGeographic(const CGridPoint& in, CGeographicPoint& out);
    virtual void GeographicToGrid(const CGeographicPoint& in, CGridPoint& out);
    virtual void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out);
    virtual void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out);
    virtual void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out);
    virtual void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out);
    virtual void ReverseVector(const CGeocentricPoint& vector, CGeocentricPoint& out);
    virtual int ComputeInverse();
    virtual int IsIdentity() const;

    void SetParameters(const DatumTransformationRecord& record);
    int SetTranslation(double dX, double dY, double dZ);
    void SetRotations(int methodKind, int convention, int unit, double wx, double wy, double wz);
    void SetRotations(int convention, int unit, double wx, double wy, double wz);
    void SetRotations(int convention, double wx, double wy, double wz);
    void BuildRotation(double factor, double wx, double wy, double wz);
    void SetScale(double s);
    void SetScalePpm(double ppm);
    void SetCentre(int mode, double x0, double y0, double z0);
    void SetCentre(const RotationCentreRecord& record);
    void SetEllipsoids(const CEllipsoid* from, const CEllipsoid* to);
    void UseGeographicForGridDatum(const DatumRecord& datum);
    std::ostream& Describe(std::ostream& out) const;

    const CEllipsoid* GetFrom() const { return m_from; }
    const CEllipsoid* GetTo() const { return m_to; }
    int GetVariant() const { return m_variant; }
    int GetCoordinateKind() const { return m_coordinateKind; }
    int GetMethodKind() const { return m_methodKind; }
    int GetCentreMode() const { return m_centreMode; }
    bool IsInverseReady() const { return m_inverseReady != 0; }
    double GetScale() const { return m_scale; }
    double GetRotationX() const { return m_wx; }
    double GetRotationY() const { return m_wy; }
    double GetRotationZ() const { return m_wz; }
    const double* GetTranslation() const { return m_t; }

protected:
    void ResetInverseFlag() { m_inverseReady = m_methodKind == 2 ? 1 : 0; }
    // Whether the point lies on "from" (1), "to" (-1) or neither (0).
    int Side(const CNamedPoint& point) const;
    // Geographic to geographic through the base Helmert step, with the
    // ellipsoids' grids removed before and applied after.
    void HelmertGeographic(const CGeographicPoint& in, CGeographicPoint& out);
    void ToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out, bool virtualStep);
    void Geographic(const CGeographicPoint& in, CGeographicPoint& out, bool virtualStep);

    const CEllipsoid* m_from = nullptr;
    const CEllipsoid* m_to = nullptr;
    int m_variant = 0;
    int m_coordinateKind = 0;
    int m_methodKind = 0;
    int m_rotationUnit = 0;
    int m_convention = 0;
    int m_centreMode = 0;
    double m_r[9];
    double m_rInv[9];
    double m_scale = 1.0;
    double m_wx = 0.0, m_wy = 0.0, m_wz = 0.0;
    double m_t[3] = {0.0, 0.0, 0.0};
    double m_c[3] = {0.0, 0.0, 0.0};
    int m_inverseReady = 0;
    double m_scaleInv = 1.0;
    double m_tInv[3] = {0.0, 0.0, 0.0};
    double m_cInv[3] = {0.0, 0.0, 0.0};
};

// The Helmert transformation computed at a fixed height on each side, the
// height difference carried across (the pseudo-RD step, models 159 and 9281).
class CFixedHeightShift : public CDatumShift
{
public:
    int SetModel(int shiftModelId) override;
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;

    bool FixedHeightsActive() const { return m_active; }
    double FromHeight() const { return m_fromHeight; }
    double ToHeight() const { return m_toHeight; }

private:
    bool m_active = false;
    double m_fromHeight = 0.0;
    double m_toHeight = 0.0;
};

// Molodensky on geographic coordinates from the base translation: variant 1
// standard, 3 abridged averaged over both ends, any other abridged.
class CMolodensky : public CDatumShift
{
public:
    int SetModel(int shiftModelId) override;
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;
    void SetVariant(int variant) { m_variant = variant; }

private:
    void Shift(const CGeographicPoint& in, CGeographicPoint& out) const;

    double m_da = 0.0, m_df = 0.0;
    double m_aFrom = 0.0, m_aTo = 0.0;
    double m_bFrom = 0.0, m_bTo = 0.0;
    double m_eFrom = 0.0, m_eTo = 0.0;
    double m_dFrom = 0.0, m_dTo = 0.0;
    double m_k = 0.0;
    double m_sFrom = 0.0, m_sTo = 0.0;
};

// WGS 84 to ED50 in the North Sea by way of ED87: a fixed Helmert step
// between WGS 84 and ED87, then by latitude and variant the ED87-ED50
// polynomial, a Helmert step north of 62 N, or a blend of the two.
// Variant 1 interpolation, 2 south of 62 N, 3 OGP S&P 10.
class CED50WGS84Sea : public CDatumShift
{
public:
    CED50WGS84Sea();
    CED50WGS84Sea(const CED50WGS84Sea&) = delete;
    CED50WGS84Sea& operator=(const CED50WGS84Sea&) = delete;

    int SetModel(int shiftModelId) override;
    int Prepare() override;
    void GeographicToGeographic(const CGeographicPoint& in, CGeographicPoint& out) override;
    void GeographicToGeocentric(const CGeographicPoint& in, CGeocentricPoint& out) override;
    void GeocentricToGeographic(const CGeocentricPoint& in, CGeographicPoint& out) override;
    void GeocentricToGeocentric(const CGeocentricPoint& in, CGeocentricPoint& out) override;

    // The ED87 to ED50 shifts in degrees at a position in degrees.
    static void Polynomial(double latitudeDeg, double longitudeDeg, double& dLatDeg, double& dLonDeg);
    // The ED87 <-> ED50 step of the variant (geographic, radians).
    void Ed87ToEd50(const CGeographicPoint& ed87, CGeographicPoint& ed50);
    void Ed50ToEd87(const CGeographicPoint& ed50, CGeographicPoint& ed87);

    bool IsPrepared() const { return m_prepared; }
    const CEllipsoid& Ed87() const { return m_ed87; }
    CDatumShift& NorthShift() { return m_north; }
    CDatumShift& OgpShift() { return m_ogp; }

private:
    bool OnEd50(const CNamedPoint& point) const;
    void ReverseInner(CDatumShift& shift, double lat, double lon, double h, CGeographicPoint& out);
    void ForwardInner(CDatumShift& shift, double lat, double lon, double h, CGeographicPoint& out);

    CEllipsoid m_ed87;
    const CEllipsoid* m_wgs = nullptr;
    const CEllipsoid* m_ed50 = nullptr;
    CDatumShift m_north;
    CDatumShift m_ogp;
    bool m_prepared = false;
};
