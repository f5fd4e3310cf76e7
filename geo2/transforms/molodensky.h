#pragma once
// Datum shifts on geographic coordinates (longitude, latitude in radians,
// ellipsoidal height in metres, kind 274) from one ellipsoid to another by
// three geocentric translations, without going through geocentric
// coordinates: the standard and the abridged Molodensky formulas. Neither
// checks its input: at a pole (cos latitude 0) the longitude correction
// divides by zero. Nothing here allocates but clone and inverse.
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/point3.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

class molodensky_base : public transform
{
public:
    std::uint16_t source_kind() const override { return 274; }
    std::uint16_t target_kind() const override { return 274; }
    // Recomputes the derived values from the ellipsoids; the base the two
    // deltas, a subclass only its own constants from the stored deltas.
    virtual void update_constants();
    // Zero shifts (within the double epsilon), delta_f within the epsilon
    // and delta_a exactly 0.
    bool is_null() const;

    const ellipsoid& source_ellipsoid() const { return source_; }
    const ellipsoid& target_ellipsoid() const { return target_; }
    const point3& shift() const { return shift_; }
    double delta_a() const { return delta_a_; }
    double delta_f() const { return delta_f_; }

protected:
    molodensky_base(const ellipsoid& source, const ellipsoid& target, const point3& shift);
    molodensky_base(const molodensky_base&) = default;
    molodensky_base& operator=(const molodensky_base&) = default;

    ellipsoid source_;
    ellipsoid target_;
    point3 shift_;
    double delta_a_ = 0.0;
    double delta_f_ = 0.0;
};

// EPSG 9604, radii of the source ellipsoid.
class molodensky : public molodensky_base
{
public:
    molodensky(const ellipsoid& source, const ellipsoid& target, const point3& shift);
    molodensky(const molodensky&) = default;
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    // From the target to the source ellipsoid with the negated shift; not an
    // exact inverse (it uses the other ellipsoid's radii).
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(molodensky); }
    std::int32_t epsg_code() const override { return 9604; }
    std::string method_name() const override { return "Molodensky"; }
    std::uint32_t tag() const override { return make_tag("fsmo"); }
    void update_constants() override;

private:
    double k1_ = 0.0;
    double k2_ = 0.0;
    double k3_ = 0.0;
    double k4_ = 0.0;
};

// EPSG 9605; averaged evaluates once more at the shifted point with the
// target ellipsoid's radii and takes the mean of both corrections.
class molodensky_abridged : public molodensky_base
{
public:
    molodensky_abridged(const ellipsoid& source, const ellipsoid& target, const point3& shift, bool averaged = false);
    molodensky_abridged(const molodensky_abridged&) = default;
    point3 apply(const point3& in) override;
    std::unique_ptr<transform> clone() const override;
    // As molodensky's, with the same averaged flag.
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(molodensky_abridged); }
    std::int32_t epsg_code() const override { return 9605; }
    std::string method_name() const override { return "Abridged Molodensky"; }
    std::uint32_t tag() const override { return make_tag("famo"); }
    void update_constants() override;
    bool averaged() const { return averaged_; }

private:
    bool averaged_ = false;
    double q_ = 1.0;
    double cs_ = 0.0;
    double ct_ = 0.0;
};

} // namespace Vyk::geo2
