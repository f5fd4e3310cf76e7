/*
 * Converts positions between two systems, A and B, taken from the datums of one working set-up and
 * joined by a datum shift when they differ. Set-up selects the two indices, builds ellipsoids and
 * projections, makes and checks the shift, then binds the points, and a later stage relies on what
 * the earlier ones left. Convert resolves the system codes and types and hands the work to Route,
 * which overwrites the triple and leaves its intermediate points in the two systems. The
 * convergence and scale queries read those stored points, so a conversion has to come first. A
 * refusal returns 0.0 like an unchanged height, and m_lastRefused tells the two apart.
 */
#include "geodesy_legacy/datum_trafo.h"

#include "core/vlog.h"
#include "geodesy_legacy/geodesy_math.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/grid_shifts.h"
#include "geodesy_legacy/local_grid.h"
#include "geodesy_legacy/setup_factories.h"
#include "platform/units/units.h"
#include "projdb/datum_shift_reversal.h"
#include "projdb/datum_tests.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

constexpr double kTrafoDegPerRad = 57.29577951308232;
constexpr double kTrafoRadPerDeg = 0.017453292519943295;
constexpr double kTrafoThreePi = 9.42477796076938;
constexpr double kTrafoGeodesicTolerance = 1.5696105811844187e-14;
constexpr double kTrafoEarthRotationRate = 7.2921151467e-5;

// Transformers alive in the process: only the last one releases the
// library-wide defaults, which the others' points and grids still use.
std::atomic<int> g_liveTransformers{0};

// A geocentric input near the origin is read as a point on the equator.
void TrafoNearZeroRule(double* p, const CEllipsoid& ellipsoid)
{
    // Latitude and longitude have no meaning at the centre of the ellipsoid, so a triple such as
    // (0, 0, 0) becomes (a, 0, 0), which is latitude 0 and longitude 0. The three coordinates must
    // all be below 0.1 in size; a point with just two small ones, such as a pole, is left alone.
    if (std::fabs(p[0]) < 0.1 && std::fabs(p[1]) < 0.1 && std::fabs(p[2]) < 0.1)
        p[0] = ellipsoid.GetA();
}

// Multiplies the n x n matrices a b into out (out may not alias).
void TrafoMultiplySquare(int n, const double* a, const double* b, double* out)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += a[i * n + k] * b[k * n + j];
            out[i * n + j] = sum;
        }
}

void TrafoIdentity(double* m, int n)
{
    for (int i = 0; i < n * n; ++i)
        m[i] = 0.0;
    for (int i = 0; i < n; ++i)
        m[i * n + i] = 1.0;
}

bool TrafoCovarianceOrderOk(int n)
{
    // The lower limit is there because the local rotation fills a 3 x 3 block. The upper limit
    // protects the callers' stack matrices, which have room for kMaxCovarianceOrder squared
    // elements.
    return n >= 3 && n <= kMaxCovarianceOrder;
}

} // namespace

// --- Free functions ----------------------------------------------------------

bool IsDatumSlotUsable(const GeodeticSetup& setup, int slot)
{
    if (slot < 0 || slot > 4)
        return false;
    // The index is checked first because a set-up is read here for slots 0 to 4. A record of zeros
    // fails both tests below, so an empty slot is not usable, and neither is a datum whose inverse
    // flattening is given as 0.
    const DatumRecord datum = setup.GetDatum(slot);
    return datum.GetAxis() > 1.0 && datum.GetInvFlattening() > 0.0;
}

double CombineScaleFactors(double k1, double k2)
{
    // The mean is taken of the factors raised to 1.5 and then brought back with the power 2/3, so
    // equal factors return themselves. Factors 1 and 4 give (1 + 8) / 2 = 4.5 and then about
    // 2.726, a little above the plain mean of 2.5. Negative factors would give NaN.
    return std::pow((std::pow(k1, 1.5) + std::pow(k2, 1.5)) / 2.0, 2.0 / 3.0);
}

double AuthalicRadius(double a, double b)
{
    // This is the radius of the sphere with the same surface area as the ellipsoid, and d is the
    // distance from the centre to a focus. For a sphere d is 0 and would be a divisor below, so a
    // is returned. The negated comparison also catches the NaN that arises when b is larger than
    // a.
    const double d = std::sqrt(a * a - b * b);
    if (!(d > 0.0))
        return a;
    return std::sqrt((a * a + (a * b * b / d) * std::log((a + d) / b)) / 2.0);
}

void ScaleValues(double factor, int count, double* values)
{
    // The null test sits in the loop condition, so a missing array, like a count of zero or less,
    // makes the call do nothing.
    for (int i = 0; values != nullptr && i < count; ++i)
        values[i] *= factor;
}

void SwapXY(double* pair)
{
    std::swap(pair[0], pair[1]);
}
void SwapXY(double& x, double& y)
{
    std::swap(x, y);
}
void RadiansToDegrees(double* pair)
{
    ScaleValues(kTrafoDegPerRad, 2, pair);
}
void DegreesToRadians(double* pair)
{
    ScaleValues(kTrafoRadPerDeg, 2, pair);
}

void BuildPlaneRotation(double angle, double* matrix, int n, bool swapColumns, bool swapRows, bool radians)
{
    // The matrix is stored row by row, so element n starts the second row. An order below 2 has no
    // plane to rotate and leaves the matrix as the caller passed it.
    if (n < 2)
        return;
    const double a = radians ? angle : angle * kTrafoRadPerDeg;
    TrafoIdentity(matrix, n);
    matrix[0] = std::cos(a);
    matrix[1] = -std::sin(a);
    matrix[n] = std::sin(a);
    matrix[n + 1] = std::cos(a);
    // Exchanging columns accepts input whose first two components are in the other order, and
    // exchanging rows delivers the output in the other order. At 90 degrees the block is (0, -1;
    // 1, 0), which takes (1, 0) to (0, 1); with swapped columns it is (-1, 0; 0, 1) and takes the
    // same vector, written (0, 1), to the same result.
    if (swapColumns)
        for (int i = 0; i < n; ++i)
            std::swap(matrix[i * n], matrix[i * n + 1]);
    if (swapRows)
        for (int j = 0; j < n; ++j)
            std::swap(matrix[j], matrix[n + j]);
}

void BuildLocalRotation(double lat, double lon, double* matrix, int n, bool swapColumns, bool northFirst, bool radians)
{
    if (n < 3)
        return;
    const double phi = radians ? lat : lat * kTrafoRadPerDeg;
    const double lambda = radians ? lon : lon * kTrafoRadPerDeg;
    const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lambda), cl = std::cos(lambda);
    TrafoIdentity(matrix, n);
    // The three rows are the local axes expressed in geocentric components, so the matrix turns a
    // geocentric vector into a local one. At latitude 0 and longitude 0 east is (0, 1, 0), north
    // is (0, 0, 1) and up is (1, 0, 0). Rows and columns beyond the third keep the identity, so
    // extra parameters pass through unrotated.
    const double east[3] = {-sl, cl, 0.0};
    const double north[3] = {-sp * cl, -sp * sl, cp};
    const double up[3] = {cp * cl, cp * sl, sp};
    const double* rows[3] = {northFirst ? north : east, northFirst ? east : north, up};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            matrix[i * n + j] = rows[i][j];
    if (swapColumns)
        for (int i = 0; i < n; ++i)
            std::swap(matrix[i * n], matrix[i * n + 1]);
}

// --- Life cycle --------------------------------------------------------------

CDatumTrafo::CDatumTrafo()
{
    // The constructor that takes a set-up delegates to this one, so the object is counted once and
    // has its defaults before Initialize looks at it.
    ++g_liveTransformers;
    ResetLocked();
}

CDatumTrafo::CDatumTrafo(const GeodeticSetup* setup, int indexA, int indexB) : CDatumTrafo()
{
    Initialize(setup, indexA, indexB);
}

CDatumTrafo::~CDatumTrafo()
{
    {
        // The inner block frees the shift, projections and ellipsoids and gives up the lock before
        // the count falls, so the last transformer has let go of them by the time the library
        // defaults are released.
        std::lock_guard lock(m_mutex);
        ReleaseLocked();
    }
    if (--g_liveTransformers == 0)
        ReleaseGeodeticDefaults();
}

CDatumTrafo& CDatumTrafo::operator=(const CDatumTrafo& other)
{
    if (this == &other)
        return *this;
    // Both mutexes are taken in one step, which avoids a deadlock when two threads assign the same
    // pair of objects in opposite directions.
    std::scoped_lock lock(m_mutex, other.m_mutex);
    const GeodeticSetup working = other.m_working;
    ReleaseLocked();
    ResetLocked();
    // The working record is put in place after the reset, because the reset reloads it from this
    // object's own reference and would overwrite it.
    m_working = working;
    const int count = CountDatums(m_working);
    const int w = m_working.GetWgs84Index();
    // The systems are chosen afresh by the default rule, not taken from the other object. A is
    // slot 0; B is the WGS 84 slot if that lies above 0, else slot 1 when there are at least two
    // datums, else 0, which makes both systems one.
    m_systemA = 0;
    m_systemB = w > 0 ? w : (count >= 2 ? 1 : 0);
    SetUp(false);
    BindPoints();
    return *this;
}

bool CDatumTrafo::operator==(const CDatumTrafo& other) const
{
    // The working record is what is compared, including a transformation that set-up has turned
    // round. Stored points, scales and convergences play no part.
    return m_working == other.m_working && m_systemA == other.m_systemA && m_systemB == other.m_systemB;
}

void CDatumTrafo::Initialize(const GeodeticSetup* setup, int indexA, int indexB)
{
    // The caller's record may be one of ours, which the release zeroes.
    const GeodeticSetup given = setup != nullptr ? *setup : GeodeticSetup{};
    std::lock_guard lock(m_mutex);
    // The ellipsoid of A doubles as the mark of a set-up object. Without one there is nothing to
    // free, and the reset is skipped along with the release.
    if (m_a.ellipsoid) {
        ReleaseLocked();
        ResetLocked();
    }
    if (setup != nullptr)
        m_reference = m_working = given;
    // A reset leaves both indices at 0, so the old pair is still there to compare with just when a
    // plain Release came before. ReinitializeSwapped is the call that exchanges the systems of a
    // set-up object.
    const bool reverse = indexA == m_systemB && indexB == m_systemA;
    SelectSystems(indexA, indexB);
    SetUp(reverse);
    BindPoints();
}

void CDatumTrafo::ReinitializeSwapped(const GeodeticSetup* setup)
{
    const GeodeticSetup given = setup != nullptr ? *setup : GeodeticSetup{};
    std::lock_guard lock(m_mutex);
    // Taken before the release, so that the exchange applies on a set-up object.
    const int oldA = m_systemA;
    const int oldB = m_systemB;
    if (m_a.ellipsoid) {
        ReleaseLocked();
        ResetLocked();
    }
    if (setup != nullptr)
        m_reference = m_working = given;
    SelectSystems(oldB, oldA);
    SetUp(true);
    BindPoints();
}

void CDatumTrafo::InitializeDefault()
{
    std::lock_guard lock(m_mutex);
    if (m_a.ellipsoid) {
        ReleaseLocked();
        ResetLocked();
    }
    const int count = CountDatums(m_working);
    const int w = m_working.GetWgs84Index();
    m_systemA = 0;
    m_systemB = w > 0 ? w : (count >= 2 ? 1 : 0);
    SetUp(false);
    BindPoints();
}

void CDatumTrafo::InitializeWithoutRelease(const GeodeticSetup* setup, int indexA, int indexB)
{
    const GeodeticSetup given = setup != nullptr ? *setup : GeodeticSetup{};
    std::lock_guard lock(m_mutex);
    if (setup != nullptr)
        m_reference = m_working = given;
    // Nothing has been reset on this path, so the indices are still those of the previous set-up.
    // Asking for (2, 0) after (0, 2) is therefore seen as an exchange and turns the
    // transformation.
    const bool reverse = indexA == m_systemB && indexB == m_systemA;
    SelectSystems(indexA, indexB);
    SetUp(reverse);
    // The replaced objects are gone, so the points are bound all the same.
    BindPoints();
}

void CDatumTrafo::Clear()
{
    std::lock_guard lock(m_mutex);
    // Both records have to be emptied before the reset. ResetLocked copies the reference into the
    // working record, so clearing the working one alone would bring the old set-up back.
    m_working.bytes.fill(0);
    m_reference.bytes.fill(0);
    ResetLocked();
}

void CDatumTrafo::ReleaseAndReset()
{
    std::lock_guard lock(m_mutex);
    ReleaseLocked();
    ResetLocked();
}

void CDatumTrafo::Release()
{
    std::lock_guard lock(m_mutex);
    ReleaseLocked();
}

void CDatumTrafo::Reset()
{
    std::lock_guard lock(m_mutex);
    ResetLocked();
}

void CDatumTrafo::ReleaseLocked()
{
    // The reference record and the two system indices are left alone, so a later reset can restore
    // the set-up from the reference.
    m_working.bytes.fill(0);
    // The shift and the projections refer to the ellipsoids.
    m_shift.reset();
    for (System* s : {&m_a, &m_b}) {
        // These two pointers own nothing: they refer to the object in owned or, for a local grid,
        // to the projection it wraps. They are cleared before their target goes.
        s->projection = nullptr;
        s->localGrid = nullptr;
        s->owned.reset();
        s->ellipsoid.reset();
    }
}

void CDatumTrafo::ResetLocked()
{
    // Objects are owned, so a reset without a release still frees them.
    ReleaseLocked();
    // The release has just zeroed the working record. Reloading it from the reference also undoes
    // a reversal that an earlier set-up wrote into the working copy.
    m_working = m_reference;
    m_systemA = m_systemB = 0;
    m_wgs84System = m_grs80System = -1;
    m_modeFlags = 0;
    for (System* s : {&m_a, &m_b}) {
        s->convergence = 0.0;
        s->scale1 = s->scale2 = 1.0;
    }
    m_scratch[0] = m_scratch[1] = m_scratch[2] = 0.0;
    m_shiftUsable = true;
}

int CDatumTrafo::GetState() const
{
    // The states are 0 for not set up, 1 for a single system and 2 for two systems with a datum
    // step between them.
    if (!m_a.ellipsoid)
        return 0;
    return m_systemA == m_systemB ? 1 : 2;
}

void CDatumTrafo::SelectSystems(int indexA, int indexB)
{
    // An index outside the counted datums falls back to a default, and -2 asks for the WGS 84
    // slot. With three datums and WGS 84 in slot 2, the pair (-1, -1) gives A = 0 and B = 2. The
    // pair (-2, -1) gives 2 for both, since B is chosen without regard to A, and leaves a single
    // system.
    const int count = CountDatums(m_working);
    const int w = m_working.GetWgs84Index();
    if (indexA >= 0 && indexA < count)
        m_systemA = indexA;
    else if (indexA == -2)
        m_systemA = w > 0 ? w : 0;
    else
        m_systemA = 0;
    if (indexB >= 0 && indexB < count)
        m_systemB = indexB;
    else if (indexB == -2)
        m_systemB = w > 0 ? w : 0;
    else
        m_systemB = w > 0 ? w : (count >= 2 ? 1 : 0);
}

void CDatumTrafo::SetUpSystem(System& system, int slot)
{
    // The ellipsoid is made first because the projection is built on it. Both systems use the
    // projection definition of the same working record, so they differ in the ellipsoid beneath
    // it.
    system.ellipsoid = CreateSystemEllipsoid(slot);
    system.owned.reset(CreateSystemProjection(m_working, system.ellipsoid.get()));
    system.projection = system.owned.get();
    // The cast is unchecked and rests on IsLocalGrid being true just for CLocalGrid objects. A new
    // projection class that returns true there must derive from CLocalGrid.
    system.localGrid = system.projection != nullptr && system.projection->IsLocalGrid()
                           ? static_cast<CLocalGrid*>(system.owned.get())
                           : nullptr;
}

void CDatumTrafo::SetUp(bool reverse)
{
    // A is settled before B because an unusable B falls back to A. The object then works as a
    // single system, with no shift.
    if (!IsDatumSlotUsable(m_working, m_systemA))
        m_systemA = 0;
    SetUpSystem(m_a, m_systemA);
    if (!IsDatumSlotUsable(m_working, m_systemB))
        m_systemB = m_systemA;
    if (m_systemB != m_systemA) {
        SetUpSystem(m_b, m_systemB);
        // The transformation at index i serves datum i + 1, so A = 0 with B = 2 uses index 1. With
        // A = 2 and B = 0 the index comes from A, again 1, and the record has to be turned round
        // because the pair runs the other way. B = 0 implies that A is at least 1 here, so the
        // index cannot become -1.
        int slot = m_systemB - 1;
        if (m_systemB == 0) {
            slot = m_systemA - 1;
            reverse = true;
        }
        // The reversal edits the working record, which the creation of the shift then reads, so it
        // has to come first.
        if (reverse)
            ReverseTransformation(slot);
        m_shift = CreateShiftForSlot(m_working, slot, m_b.ellipsoid.get(), m_a.ellipsoid.get());
    }
    CheckShift();
}

void CDatumTrafo::CheckShift()
{
    m_shiftUsable = true;
    if (m_systemA == m_systemB)
        return;
    if (!m_shift) {
        m_shiftUsable = false;
        return;
    }
    // The test depends on the kind of shift. An NTv2 shift needs a loaded grid of its own, a
    // NADCON shift may also rely on a grid held by either ellipsoid, and the two OS kinds are
    // asked through Prepare. Other kinds count as usable without a test. The outcome is a flag and
    // a warning; Route itself asks just whether a shift exists.
    if (const auto* ntv2 = dynamic_cast<const CNTv2Shift*>(m_shift.get()))
        m_shiftUsable = ntv2->GetGrid() != nullptr && ntv2->GetGrid()->IsLoaded();
    else if (const auto* nadcon = dynamic_cast<const CNadConShift*>(m_shift.get()))
        m_shiftUsable =
            nadcon->GetGrid() != nullptr || m_a.ellipsoid->GetGrid() != nullptr || m_b.ellipsoid->GetGrid() != nullptr;
    else if (dynamic_cast<const COSTNShift*>(m_shift.get()) || dynamic_cast<const COSIOSNIShift*>(m_shift.get()))
        m_shiftUsable = m_shift->Prepare() != 0;
    if (m_shiftUsable)
        return;
    // Once per set-up received: the decoder sets the same one up again with
    // every message.
    if (m_warned && m_warnedSetup == m_reference)
        return;
    m_warned = true;
    m_warnedSetup = m_reference;
    VLog::Print(VLog::Warning, "%s", GetGeodeticMessage(43000).GetString());
}

void CDatumTrafo::BindPoints()
{
    // In a one-system set-up the second system has no ellipsoid or projection of its own, so its
    // points are bound to those of A. This has to follow each set-up, because the points refer to
    // objects that set-up replaces.
    const CEllipsoid* eA = m_a.ellipsoid.get();
    const bool one = m_systemA == m_systemB;
    const CEllipsoid* eB = one ? eA : m_b.ellipsoid.get();
    const CProjection* pB = one ? m_a.projection : m_b.projection;
    m_a.geocentric.SetEllipsoid(eA);
    m_a.geographic.SetEllipsoid(eA);
    m_a.grid.SetEllipsoid(eA);
    m_a.grid.SetProjection(m_a.projection);
    m_b.geocentric.SetEllipsoid(eB);
    m_b.geographic.SetEllipsoid(eB);
    m_b.grid.SetEllipsoid(eB);
    m_b.grid.SetProjection(pB);
}

std::unique_ptr<CEllipsoid> CDatumTrafo::CreateSystemEllipsoid(int slot)
{
    const DatumRecord datum = m_working.GetDatum(slot);
    auto ellipsoid = std::make_unique<CEllipsoid>(datum);
    const auto bytes = m_working.DatumBytes(slot < 0 || slot > 4 ? 0 : slot);
    // The slot is noted so that MapSystemIndex can answer the codes -2 and -3. A is created before
    // B, so when both pass the same test the slot of B is the one that stays.
    if (IsGrs80Datum(bytes, 1) > 3 || IsWgs84Datum(bytes, 2) > 3)
        m_wgs84System = slot;
    else if (IsGrs80NotItrfDatum(bytes, true) > 3)
        m_grs80System = slot;
    if (datum.GetOptionType() == 3)
        AttachDatumGrid(datum, ellipsoid.get());
    else if (datum.GetOptionType() == 8900)
        AttachPrimeMeridian(datum, ellipsoid.get());
    return ellipsoid;
}

CProjection* CDatumTrafo::CreateSystemProjection(const GeodeticSetup& setup, const CEllipsoid* ellipsoid)
{
    // Creating the projection also sets mode bit 0 from the projection type. With the bit set,
    // Route treats grid coordinates as geographic ones and needs no projection.
    SetGeographicGrid(setup.GetProjectionType() == 1000);
    return CreateProjectionFromSystem(setup, ellipsoid);
}

std::unique_ptr<CDatumShift> CDatumTrafo::CreateShiftForSlot(const GeodeticSetup& setup, int slot,
                                                             CEllipsoid* ellipsoidB, CEllipsoid* ellipsoidA)
{
    // An index outside the table gives no shift. CheckShift then marks the set-up as unusable, and
    // Route refuses a conversion that crosses the datums.
    if (slot < 0 || slot >= GeodeticSetup::kTransformationSlots)
        return nullptr;
    double parameters[7];
    setup.GetProjectionParameters(parameters);
    return CreateDatumShift(setup.GetTransformation(slot), setup.GetCentre(slot), setup.GetRates(slot),
                            setup.GetEpochs(slot), setup.GetDatum(m_systemB), setup.GetDatum(m_systemA), ellipsoidB,
                            ellipsoidA, parameters);
}

void CDatumTrafo::ReverseTransformation(int slot)
{
    if (slot < 0 || slot >= GeodeticSetup::kTransformationSlots)
        return;
    // The epochs are not among the bytes handed to the reversal. The new pair comes back
    // separately and overwrites the first eight bytes of the epoch block, but only when the
    // reversal reports success.
    std::int32_t pair[2] = {0, 0};
    if (ReverseDatumTransformation(m_working.TransformationBytes(slot), m_working.CentreBytes(slot),
                                   m_working.RatesBytes(slot), pair))
        std::memcpy(m_working.EpochBytes(slot).data(), pair, sizeof pair);
}

void CDatumTrafo::SetGnssFlag(bool on)
{
    // In these conversions the flag affects the system code -1: with it set, -1 means the WGS 84
    // system if that is one of the two, and otherwise A.
    const std::uint32_t flags = m_working.GetFlags();
    m_working.SetFlags(on ? flags | GeodeticSetup::kGnssFlag : flags & ~GeodeticSetup::kGnssFlag);
}

std::uint32_t CDatumTrafo::SetGeographicGrid(bool on)
{
    m_modeFlags = on ? m_modeFlags | 1u : m_modeFlags & ~1u;
    return m_modeFlags;
}

void CDatumTrafo::UseUnderlying(System& system, bool underlying)
{
    if (system.localGrid == nullptr)
        return;
    // For a local grid the active projection is switched between the grid itself and the
    // projection it wraps, and the grid point is rebound to match. Conversions that switch to the
    // wrapped one switch back before they return, so a choice made through UseLocalGridA or
    // UseLocalGridB lasts until the next of these. A system without a local grid is not affected.
    system.projection = underlying ? const_cast<CProjection*>(system.localGrid->GetWrapped()) : system.localGrid;
    system.grid.SetProjection(system.projection);
}

void CDatumTrafo::UseLocalGridA(bool on)
{
    // The sense is inverted: on selects the local grid, while the helper's argument selects the
    // projection beneath it.
    UseUnderlying(m_a, !on);
}
void CDatumTrafo::UseLocalGridB(bool on)
{
    UseUnderlying(m_b, !on);
}
void CDatumTrafo::UseLocalGrids(bool on)
{
    UseLocalGridA(on);
    UseLocalGridB(on);
}

// --- Conversion --------------------------------------------------------------

int CDatumTrafo::MapSystemIndex(int index) const
{
    // The result is the index of A or of B whatever comes in, so callers can look a system up
    // without a further check. With A = 0 and B = 2, index 1 gives 0, and -2 gives 2 when slot 2
    // was recognised as WGS 84.
    const auto isAorB = [this](int s) { return s == m_systemA || s == m_systemB; };
    const int w = m_working.GetWgs84Index();
    switch (index) {
    case -1:
        if (w >= 0 && (m_working.GetFlags() & GeodeticSetup::kGnssFlag) != 0 && isAorB(w))
            return w;
        return m_systemA;
    case -2:
        if (m_wgs84System >= 0 && isAorB(m_wgs84System))
            return m_wgs84System;
        if (w >= 0 && isAorB(w))
            return w;
        return m_systemA;
    case -3:
        if (m_grs80System >= 0 && isAorB(m_grs80System))
            return m_grs80System;
        if (w >= 0 && isAorB(w))
            return w;
        return m_systemA;
    default: return index >= 0 && isAorB(index) ? index : m_systemA;
    }
}

CDatumTrafo::System* CDatumTrafo::Exact(int system)
{
    // Unlike MapSystemIndex this has no fallback: an index that is neither system gives null. When
    // both systems are one, A is returned, which is where the ellipsoid and projection are.
    if (system == m_systemA)
        return &m_a;
    if (system == m_systemB)
        return &m_b;
    return nullptr;
}

double CDatumTrafo::Refuse()
{
    m_lastRefused = true;
    return 0.0;
}

double CDatumTrafo::Route(double* p, int in, int out, bool toA, bool crossing, bool radians)
{
    // The target is B only if there are two systems and the way does not lead to A. The source is
    // the other system when a datum step is needed and the target itself otherwise, so a
    // conversion within one system fills and reads the same points.
    System& target = toA || m_systemA == m_systemB ? m_a : m_b;
    const bool datumStep = crossing && m_systemA != m_systemB;
    System& source = datumStep ? (&target == &m_a ? m_b : m_a) : target;
    if ((m_modeFlags & 1u) != 0) {
        // The geographical grid: grid coordinates are geographic ones.
        in = in == 1 ? 0 : in;
        out = out == 1 ? 0 : out;
    }
    // The refusals in this method come before the first write to the triple, so a conversion
    // refused here leaves the caller's numbers as they were.
    if (p == nullptr || !target.ellipsoid || !source.ellipsoid)
        return Refuse();
    if ((in == 1 && source.projection == nullptr) || (out == 1 && target.projection == nullptr))
        return Refuse();
    if (datumStep && !m_shift)
        return Refuse();
    const double entry = p[2];
    // Equal grid or geocentric types within one system need no work. Geographic input is not cut
    // short, because it still has to be checked and stored: ConvertPointEx and ComputeScaleFactors
    // read the geographic point afterwards.
    if (!datumStep && in == out && in != 0) {
        if (in == 2)
            TrafoNearZeroRule(p, *source.ellipsoid);
        m_lastRefused = false;
        return 0.0;
    }

    // The flag tells which form of the point is current, geocentric or geographic, so that the
    // steps below convert only when they need the other one.
    bool geocentric = false;
    if (in == 0) {
        const double lat = radians ? p[0] : p[0] * kTrafoRadPerDeg;
        const double lon = radians ? p[1] : p[1] * kTrafoRadPerDeg;
        // Longitudes up to three half-turns either way are accepted, so 540 degrees passes and 541
        // is refused. Latitude is tested for being finite, not for its range.
        if (!std::isfinite(lat) || !std::isfinite(lon) || !std::isfinite(p[2]) || std::fabs(lon) > kTrafoThreePi)
            return Refuse();
        source.geographic.Set(lat, lon, p[2], source.ellipsoid.get());
    } else if (in == 1) {
        source.grid.Easting = p[0];
        source.grid.Northing = p[1];
        source.grid.Height = p[2];
        source.projection->Inverse(source.grid, source.geographic);
        source.geographic.SetEllipsoid(source.ellipsoid.get());
    } else {
        TrafoNearZeroRule(p, *source.ellipsoid);
        source.geocentric.X = p[0];
        source.geocentric.Y = p[1];
        source.geocentric.Z = p[2];
        source.geocentric.SetEllipsoid(source.ellipsoid.get());
        geocentric = true;
    }

    if (datumStep) {
        // Kinds 1 and 2 shift geographic coordinates and the others geocentric ones. The source
        // point is first brought into the form the shift takes, and the flag then records the form
        // of the result in the target.
        const int kind = m_shift->GetCoordinateKind();
        if (kind == 1 || kind == 2) {
            if (geocentric)
                source.ellipsoid->GeocentricToGeographic(source.geocentric, source.geographic);
            m_shift->GeographicToGeographic(source.geographic, target.geographic);
            geocentric = false;
        } else {
            if (!geocentric)
                source.ellipsoid->GeographicToGeocentric(source.geographic, source.geocentric);
            m_shift->GeocentricToGeocentric(source.geocentric, target.geocentric);
            geocentric = true;
        }
    }

    if (out == 2) {
        if (!geocentric)
            target.ellipsoid->GeographicToGeocentric(target.geographic, target.geocentric);
        p[0] = target.geocentric.X;
        p[1] = target.geocentric.Y;
        p[2] = target.geocentric.Z;
    } else {
        if (geocentric)
            target.ellipsoid->GeocentricToGeographic(target.geocentric, target.geographic);
        if (out == 0) {
            p[0] = radians ? target.geographic.Latitude : target.geographic.Latitude * kTrafoDegPerRad;
            p[1] = radians ? target.geographic.Longitude : target.geographic.Longitude * kTrafoDegPerRad;
            p[2] = target.geographic.Height;
        } else {
            target.projection->Forward(target.geographic, target.grid);
            p[0] = target.grid.Easting;
            p[1] = target.grid.Northing;
            p[2] = target.grid.Height;
        }
    }
    m_lastRefused = false;
    // The result is the change of the third number. Between geographic and grid types that is the
    // height change; with a geocentric type on one side it compares a height with Z.
    return p[2] - entry;
}

double CDatumTrafo::ToProjection(double* p, int inputType, bool toA, bool crossing, bool radians)
{
    System& target = toA || m_systemA == m_systemB ? m_a : m_b;
    if (inputType == 1) {
        if (target.localGrid == nullptr)
            return Refuse();
        // From a local grid to the projection beneath it takes two legs through geographic
        // coordinates, with the projection switched in between. A datum step belongs to the first
        // leg, so the second does not cross. The height changes add up: 50.0 to 95.0 to 50.2 gives
        // 45.0 - 44.8 = 0.2.
        const double h1 = Route(p, 1, 0, toA, crossing, radians);
        if (m_lastRefused)
            return 0.0;
        UseUnderlying(target, true);
        const double h2 = Route(p, 0, 1, toA, false, radians);
        UseUnderlying(target, false);
        return h1 + h2;
    }
    UseUnderlying(target, true);
    const double h = Route(p, inputType, 1, toA, crossing, radians);
    UseUnderlying(target, false);
    return h;
}

double CDatumTrafo::FromProjection(double* p, int outputType, bool toA, bool crossing, bool radians)
{
    System& target = toA || m_systemA == m_systemB ? m_a : m_b;
    const bool anyLocalGrid = m_a.localGrid != nullptr || m_b.localGrid != nullptr;
    if (outputType == 1 && !anyLocalGrid)
        return Refuse();
    // From projection to projection has a meaning only across two systems; within one it would
    // change nothing and is refused.
    if (outputType == 9 && (!crossing || m_systemA == m_systemB))
        return Refuse();
    // The input is in the projection beneath the source's local grid, and either system may be the
    // source, so both are switched.
    UseUnderlying(m_a, true);
    UseUnderlying(m_b, true);
    double h = 0.0;
    if (outputType == 0 || outputType == 2) {
        h = Route(p, 1, outputType, toA, crossing, radians);
    } else {
        h = Route(p, 1, 0, toA, crossing, radians);
        if (!m_lastRefused) {
            // Type 1 asks for the local grid itself, which must be back in place before the second
            // leg. For type 9 the wrapped projection stays active.
            if (outputType == 1) {
                UseUnderlying(m_a, false);
                UseUnderlying(m_b, false);
            }
            h += Route(p, 0, 1, toA, false, radians);
        }
    }
    UseUnderlying(m_a, false);
    UseUnderlying(m_b, false);
    (void)target;
    return h;
}

double CDatumTrafo::Convert(double* position, int inputType, int outputType, int from, int to, bool radians)
{
    if (position == nullptr || !m_a.ellipsoid)
        return Refuse();
    to = MapSystemIndex(to);
    from = MapSystemIndex(from);
    // The codes are compared after mapping, so two different codes that name the same system do
    // not cause a datum step.
    const bool crossing = from != to;
    // The types are 0 geographic, 1 grid, 2 geocentric and 9 the projection beneath a local grid.
    const auto known = [](int type) { return type == 0 || type == 1 || type == 2 || type == 9; };
    if (!known(inputType) || !known(outputType))
        return Refuse();
    const bool toA = to == m_systemA;
    // Input type 9 is tested before output type 9, so a conversion from 9 to 9 goes to
    // FromProjection, and ToProjection does not receive 9 as its input.
    if (inputType == 9)
        return FromProjection(position, outputType, toA, crossing, radians);
    if (outputType == 9)
        return ToProjection(position, inputType, toA, crossing, radians);
    return Route(position, inputType, outputType, toA, crossing, radians);
}

double CDatumTrafo::ConvertCoordinates(double* x, double* y, double* z, int inputType, int outputType, int from, int to,
                                       bool radians)
{
    if (x == nullptr || y == nullptr || !m_a.ellipsoid)
        return Refuse();
    m_scratch[0] = *x;
    m_scratch[1] = *y;
    // A missing height goes in as 0.0 and the converted one is not stored, but the height change
    // is still returned.
    m_scratch[2] = z != nullptr ? *z : 0.0;
    const double h = Convert(m_scratch, inputType, outputType, from, to, radians);
    *x = m_scratch[0];
    *y = m_scratch[1];
    if (z != nullptr)
        *z = m_scratch[2];
    return h;
}

// --- Grid quantities ---------------------------------------------------------

double CDatumTrafo::ConvertPointEx(const double* position, int inputType, int gridType, int from, int to, bool radians)
{
    if (position == nullptr || !m_a.ellipsoid)
        return 0.0;
    // Both stored angles are cleared first, so after a refusal GetConvergence reports 0 and not
    // the value of an earlier point.
    m_a.convergence = m_b.convergence = 0.0;
    double p[3] = {position[0], position[1], position[2]};
    Convert(p, inputType, 0, from, to, radians);
    if (m_lastRefused)
        return 0.0;
    System& s = Mapped(MapSystemIndex(to));
    if (s.projection == nullptr)
        return 0.0;
    const bool underlying = gridType == 9 && s.localGrid != nullptr;
    UseUnderlying(s, underlying);
    // The conversion above ended in geographic coordinates, so the target's geographic point is
    // the one asked about. The angle is stored in radians and turned into degrees on the way out.
    const double c = s.projection->GetConvergence(s.geographic);
    UseUnderlying(s, false);
    s.convergence = c;
    return radians ? c : c * kTrafoDegPerRad;
}

double CDatumTrafo::ConvertPoint(const double* position, int inputType, int system, bool radians)
{
    return ConvertPointEx(position, inputType, 1, system, system, radians);
}

double CDatumTrafo::GetConvergence(int system, bool radians) const
{
    const double c = Mapped(MapSystemIndex(system)).convergence;
    return radians ? c : c * kTrafoDegPerRad;
}

int CDatumTrafo::ComputeConvergence(int system, int gridType)
{
    System* s = Exact(system);
    if (s == nullptr || s->projection == nullptr)
        return 0;
    // No position is passed in: the angle belongs to the point that the last conversion left in
    // this system.
    UseUnderlying(*s, gridType == 9);
    s->convergence = s->projection->GetConvergence(s->geographic);
    UseUnderlying(*s, false);
    return 1;
}

int CDatumTrafo::ComputeScaleFactors(int system, int gridType)
{
    System* s = Exact(system);
    if (s == nullptr || s->projection == nullptr)
        return 0;
    UseUnderlying(*s, gridType == 9);
    const CProjection& projection = *s->projection;
    // A conformal projection has the same scale in all directions at a point, so one value serves
    // for both factors.
    if (projection.IsConformal()) {
        s->scale1 = s->scale2 = projection.GetPointScale(s->geographic);
    } else {
        // Without conformality the scale is measured along two lines through the point, one along
        // each grid axis and reaching 100 m to either side. The stored grid point is needed for
        // this, not just the geographic one.
        const double d = MetersToUnits(100.0);
        const double e = s->grid.Easting, n = s->grid.Northing, h = s->grid.Height;
        CGridPoint p1(&projection), p2(&projection);
        p1.Set(e - d, n, h, &projection);
        p2.Set(e + d, n, h, &projection);
        s->scale1 = projection.GetLineScale(p1, p2);
        p1.Set(e, n - d, h, &projection);
        p2.Set(e, n + d, h, &projection);
        s->scale2 = projection.GetLineScale(p1, p2);
    }
    s->convergence = projection.GetConvergence(s->geographic);
    // A factor near zero is no usable scale and is replaced by 1.0, so that products and quotients
    // formed with it stay sensible.
    if (std::fabs(s->scale1) < 0.001)
        s->scale1 = 1.0;
    if (std::fabs(s->scale2) < 0.001)
        s->scale2 = 1.0;
    UseUnderlying(*s, false);
    return 1;
}

int CDatumTrafo::PrepareScaleFactors(const double* position, int inputType, int gridType, int from, int to,
                                     bool radians)
{
    if (position == nullptr || !m_a.ellipsoid)
        return 0;
    for (System* s : {&m_a, &m_b}) {
        s->scale1 = s->scale2 = 1.0;
        s->convergence = 0.0;
    }
    const int grid = gridType == 9 ? 9 : 1;
    double p[3] = {position[0], position[1], position[2]};
    Convert(p, inputType, 0, from, to, radians);
    if (m_lastRefused)
        return 0;
    // The first conversion leaves the geographic point and this one, within the target system,
    // leaves the grid point. ComputeScaleFactors may need both.
    Convert(p, 0, grid, to, to, radians);
    if (m_lastRefused)
        return 0;
    return ComputeScaleFactors(MapSystemIndex(to), grid);
}

int CDatumTrafo::PrepareScaleFactors(const double* position, int inputType, int system, bool radians)
{
    return PrepareScaleFactors(position, inputType, 1, system, system, radians);
}

double CDatumTrafo::GetScaleFactor(const double* position, int inputType, int gridType, int from, int to, bool radians)
{
    if (!PrepareScaleFactors(position, inputType, gridType, from, to, radians))
        return 1.0;
    return GetCombinedScaleFactor(to);
}

double CDatumTrafo::GetScaleFactorAt(const double* position, int inputType, int system, bool radians)
{
    return GetScaleFactor(position, inputType, 1, system, system, radians);
}

double CDatumTrafo::GetCombinedScaleFactor(int system) const
{
    const System& s = Mapped(MapSystemIndex(system));
    if (s.projection != nullptr && s.projection->IsConformal())
        return s.scale1;
    return CombineScaleFactors(s.scale1, s.scale2);
}

double CDatumTrafo::GetScaleFactor1(int system) const
{
    return Mapped(MapSystemIndex(system)).scale1;
}
double CDatumTrafo::GetScaleFactor2(int system) const
{
    return Mapped(MapSystemIndex(system)).scale2;
}

double CDatumTrafo::GetLineScale(const double* p1, const double* p2, int type, int system, bool radians)
{
    if (p1 == nullptr || p2 == nullptr || !m_a.ellipsoid)
        return 0.0;
    const System& s = Mapped(MapSystemIndex(system));
    // A system without a projection counts as having no distortion and gives 1.0, while missing
    // input gives 0.0.
    if (s.projection == nullptr)
        return 1.0;
    double c1[3] = {p1[0], p1[1], p1[2]};
    double c2[3] = {p2[0], p2[1], p2[2]};
    Convert(c1, type, 1, system, system, radians);
    Convert(c2, type, 1, system, system, radians);
    CGridPoint g1(s.projection), g2(s.projection);
    g1.Set(c1[0], c1[1], c1[2], s.projection);
    g2.Set(c2[0], c2[1], c2[2], s.projection);
    return s.projection->GetLineScale(g1, g2);
}

int CDatumTrafo::ComputeLineProperties(const double* p1, const double* p2, double* o1, double* o2, double* o3,
                                       double* o4, double* o5, double* o6, std::uint32_t mask, int type, int system,
                                       bool radians)
{
    if (p1 == nullptr || p2 == nullptr || !m_a.ellipsoid)
        return 0;
    const System& s = Mapped(MapSystemIndex(system));
    double* outs[6] = {o1, o2, o3, o4, o5, o6};
    if (s.projection == nullptr) {
        // Without a projection the two scales are set to 1.0 and the four angles to 0.0. The
        // outputs are therefore defined although the return value is 0.
        for (int i = 0; i < 6; ++i)
            if (outs[i] != nullptr)
                *outs[i] = i < 2 ? 1.0 : 0.0;
        return 0;
    }
    double c1[3] = {p1[0], p1[1], p1[2]};
    double c2[3] = {p2[0], p2[1], p2[2]};
    Convert(c1, type, 1, system, system, radians);
    Convert(c2, type, 1, system, system, radians);
    CGridPoint g1(s.projection), g2(s.projection);
    g1.Set(c1[0], c1[1], c1[2], s.projection);
    g2.Set(c2[0], c2[1], c2[2], s.projection);
    // The returned bits say what the projection computed, and the angles are converted to degrees
    // by those bits and not by the mask asked for. Otherwise an output that was not filled in
    // would be multiplied.
    const std::uint32_t done = s.projection->ComputeScaleAndConvergence(mask, g1, g2, o1, o2, o3, o4, o5, o6);
    if (!radians) {
        if ((done & 0x10u) != 0) {
            if (o3 != nullptr)
                *o3 *= kTrafoDegPerRad;
            if (o4 != nullptr)
                *o4 *= kTrafoDegPerRad;
        }
        if ((done & 0x40u) != 0) {
            if (o5 != nullptr)
                *o5 *= kTrafoDegPerRad;
            if (o6 != nullptr)
                *o6 *= kTrafoDegPerRad;
        }
    }
    return done != 0 ? 1 : 0;
}

int CDatumTrafo::GetLineScaleFactor(const double* p1, const double* p2, double* lineScale, int type, int system,
                                    bool radians)
{
    // The projection call takes six outputs, so the ones not wanted here go to local variables
    // whose values are not read.
    double unused[5];
    return ComputeLineProperties(p1, p2, lineScale, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4], 0x01,
                                 type, system, radians);
}

int CDatumTrafo::GetStartAngles(const double* p1, const double* p2, double* convergence, double* arcToChord, int type,
                                int system, bool radians)
{
    double unused[4];
    return ComputeLineProperties(p1, p2, &unused[0], &unused[1], convergence, arcToChord, &unused[2], &unused[3], 0x30,
                                 type, system, radians);
}

int CDatumTrafo::GetLineScaleAndStartAngles(const double* p1, const double* p2, double* lineScale, double* convergence,
                                            double* arcToChord, int type, int system, bool radians)
{
    double unused[3];
    // The mask 0x31 joins the 0x01 and 0x30 of the two functions above, so one pass over the
    // projection serves both requests.
    return ComputeLineProperties(p1, p2, lineScale, &unused[0], convergence, arcToChord, &unused[1], &unused[2], 0x31,
                                 type, system, radians);
}

int CDatumTrafo::GetLineProperties(const double* p1, const double* p2, double* lineScale, double* crossScale,
                                   double* convergence1, double* arcToChord1, double* convergence2, double* arcToChord2,
                                   int type, int system, bool radians)
{
    return ComputeLineProperties(p1, p2, lineScale, crossScale, convergence1, arcToChord1, convergence2, arcToChord2,
                                 0xF3, type, system, radians);
}

// --- Segments and geodesics --------------------------------------------------

void CDatumTrafo::ConvertSegment(double e1, double n1, double h1, double e2, double n2, double h2, double& distance,
                                 double& azimuth, int system, bool radians)
{
    if (!m_a.ellipsoid)
        return;
    const int mapped = MapSystemIndex(system);
    double p1[3] = {e1, n1, h1};
    double p2[3] = {e2, n2, h2};
    // The end points are converted in radians whatever the caller's unit, since the geodesic
    // routine takes radians; the radians argument decides the unit of the azimuth alone. A refusal
    // leaves distance and azimuth untouched. The heights have no part in the distance, which runs
    // on the ellipsoid.
    Convert(p1, 1, 0, mapped, mapped, true);
    if (m_lastRefused)
        return;
    Convert(p2, 1, 0, mapped, mapped, true);
    if (m_lastRefused)
        return;
    const System& s = Mapped(mapped);
    double s12 = 0.0, az1 = 0.0, az2 = 0.0;
    ::GeodesicInverse(*s.ellipsoid, p1[0], p1[1], p2[0], p2[1], kTrafoGeodesicTolerance, s12, az1, az2);
    distance = s12;
    azimuth = radians ? az1 : az1 * kTrafoDegPerRad;
}

void CDatumTrafo::GeodesicDirect(double lat, double lon, double azimuth, double distance, double& latOut,
                                 double& lonOut, double& azimuthOut, int system, bool radians)
{
    const System& s = Mapped(MapSystemIndex(system));
    if (!s.ellipsoid)
        return;
    // The factor converts angles by multiplication on the way in and by division on the way out,
    // and is 1 for radians. The distance is not scaled. If the geodesic fails, the division is
    // skipped.
    const double f = radians ? 1.0 : kTrafoRadPerDeg;
    if (!::GeodesicDirect(*s.ellipsoid, lat * f, lon * f, azimuth * f, distance, kTrafoGeodesicTolerance, latOut,
                          lonOut, azimuthOut))
        return;
    latOut /= f;
    lonOut /= f;
    azimuthOut /= f;
}

void CDatumTrafo::GeodesicInverse(double lat1, double lon1, double lat2, double lon2, double& distance, double& azimuth,
                                  double& reverseAzimuth, int system, bool radians)
{
    const System& s = Mapped(MapSystemIndex(system));
    if (!s.ellipsoid)
        return;
    const double f = radians ? 1.0 : kTrafoRadPerDeg;
    ::GeodesicInverse(*s.ellipsoid, lat1 * f, lon1 * f, lat2 * f, lon2 * f, kTrafoGeodesicTolerance, distance, azimuth,
                      reverseAzimuth);
    azimuth /= f;
    reverseAzimuth /= f;
}

void CDatumTrafo::GridDirect(double e, double n, double h, double azimuth, double distance, double& eOut, double& nOut,
                             double& hOut, int system, bool radians)
{
    if (!m_a.ellipsoid)
        return;
    const int mapped = MapSystemIndex(system);
    double p[3] = {e, n, h};
    // The way is from grid to geographic, along the geodesic, and back to the grid. The azimuth is
    // applied on the ellipsoid as given, with no convergence added. The outputs are written once
    // every step has succeeded.
    Convert(p, 1, 0, mapped, mapped, true);
    if (m_lastRefused)
        return;
    const System& s = Mapped(mapped);
    double lat2 = 0.0, lon2 = 0.0, reverse = 0.0;
    if (!::GeodesicDirect(*s.ellipsoid, p[0], p[1], radians ? azimuth : azimuth * kTrafoRadPerDeg, distance,
                          kTrafoGeodesicTolerance, lat2, lon2, reverse))
        return;
    // The geodesic has no height of its own, so the end point takes the ellipsoidal height of the
    // start.
    double q[3] = {lat2, lon2, p[2]};
    Convert(q, 0, 1, mapped, mapped, true);
    if (m_lastRefused)
        return;
    eOut = q[0];
    nOut = q[1];
    hOut = q[2];
}

double CDatumTrafo::GetEarthRotationRate(const double* position, int inputType, int system, bool radians)
{
    if (position == nullptr || !m_a.ellipsoid)
        return 0.0;
    double p[3] = {position[0], position[1], position[2]};
    Convert(p, inputType, 0, system, system, true);
    // This is the part of the rotation about the local vertical: zero on the equator, full at the
    // north pole and negative in the south. At latitude 30 degrees it is half of the rate, about
    // 3.646e-5 radians per second.
    const double rate = kTrafoEarthRotationRate * std::sin(p[0]);
    return radians ? rate : rate * kTrafoDegPerRad;
}

double CDatumTrafo::GetHeightDifferenceToWgs84(const double* position, int type, int system, bool radians)
{
    if (position == nullptr)
        return 0.0;
    double p[3] = {position[0], position[1], position[2]};
    return Convert(p, type, type, system, -2, radians);
}

int CDatumTrafo::GetLocalVector(const double* p1, double* p2, int inputType, int system, bool radians)
{
    if (p1 == nullptr || p2 == nullptr)
        return 0;
    double c[3] = {p1[0], p1[1], p1[2]};
    Convert(c, inputType, 0, -1, system, true);
    const double sp = std::sin(c[0]), cp = std::cos(c[0]), sl = std::sin(c[1]), cl = std::cos(c[1]);
    // The differences are taken from the two triples as given, along the geocentric axes; the
    // converted copy of the first point supplies just the latitude and longitude. They are held in
    // locals because the second triple is overwritten with east, north and up. At latitude 0 and
    // longitude 0 a difference of (1, 2, 3) becomes (2, 3, 1).
    const double dX = p2[0] - p1[0], dY = p2[1] - p1[1], dZ = p2[2] - p1[2];
    p2[0] = -sl * dX + cl * dY;
    p2[1] = -sp * cl * dX - sp * sl * dY + cp * dZ;
    p2[2] = cp * cl * dX + cp * sl * dY + sp * dZ;
    (void)radians;
    return 1;
}

int CDatumTrafo::GetGridDifference(double* p1, double* p2, int inputType, int system, bool radians)
{
    if (p1 == nullptr || p2 == nullptr)
        return 0;
    // Both arrays are changed: the first ends as a grid position and the second as the difference,
    // second minus first.
    Convert(p1, inputType, 1, -1, system, radians);
    Convert(p2, inputType, 1, -1, system, radians);
    for (int i = 0; i < 3; ++i)
        p2[i] -= p1[i];
    return 1;
}

// --- Covariance rotation -----------------------------------------------------

void CDatumTrafo::RotateCovarianceToLocal(const CGeographicPoint& point, const double* q, double* out, int n) const
{
    RotateCovarianceLocal(point.Latitude, point.Longitude, q, out, n, false, true, true);
}

void CDatumTrafo::RotateCovarianceLocal(double lat, double lon, const double* q, double* out, int n, bool swapColumns,
                                        bool northFirst, bool radians) const
{
    // An order out of range leaves the output matrix untouched, and the caller gets no other sign
    // of it.
    if (!TrafoCovarianceOrderOk(n))
        return;
    double m[kMaxCovarianceOrder * kMaxCovarianceOrder];
    BuildLocalRotation(lat, lon, m, n, swapColumns, northFirst, radians);
    TransformCovariance(n, m, q, out);
}

void CDatumTrafo::RotateCovarianceLocalAndPlane(double lat, double lon, double angle, const double* q, double* out,
                                                int n, bool swapColumns, bool swapRows, bool radians) const
{
    if (!TrafoCovarianceOrderOk(n))
        return;
    double local[kMaxCovarianceOrder * kMaxCovarianceOrder];
    double plane[kMaxCovarianceOrder * kMaxCovarianceOrder];
    double m[kMaxCovarianceOrder * kMaxCovarianceOrder];
    BuildLocalRotation(lat, lon, local, n, false, true, radians);
    BuildPlaneRotation(angle, plane, n, swapColumns, swapRows, radians);
    // The right-hand matrix acts first, so a vector is turned into north, east and up and then
    // rotated in the horizontal plane. Both swaps belong to the plane matrix, and the local one
    // keeps its plain order.
    TrafoMultiplySquare(n, plane, local, m);
    TransformCovariance(n, m, q, out);
}

void CDatumTrafo::RotateCovariancePlane(double angle, const double* q, double* out, int n, bool swapColumns,
                                        bool swapRows, bool radians) const
{
    // A plane rotation touches just the first two parameters, so order 2 is enough here, where the
    // local rotations need 3.
    if (n < 2 || n > kMaxCovarianceOrder)
        return;
    double m[kMaxCovarianceOrder * kMaxCovarianceOrder];
    BuildPlaneRotation(angle, m, n, swapColumns, swapRows, radians);
    TransformCovariance(n, m, q, out);
}

void CDatumTrafo::RotateCovarianceToGrid(const CGeographicPoint& point, const CProjection& projection, const double* q,
                                         double* out, int n) const
{
    if (!TrafoCovarianceOrderOk(n))
        return;
    double local[kMaxCovarianceOrder * kMaxCovarianceOrder];
    double grid[kMaxCovarianceOrder * kMaxCovarianceOrder];
    double m[kMaxCovarianceOrder * kMaxCovarianceOrder];
    BuildLocalRotation(point.Latitude, point.Longitude, local, n, false, true, true);
    const double gamma = projection.GetConvergence(point);
    TrafoIdentity(grid, n);
    // These rows take north and east to easting and northing: easting is -sin(gamma) north +
    // cos(gamma) east, and northing is cos(gamma) north + sin(gamma) east. With a convergence of 0
    // they merely exchange the first two components, so the result is ordered easting first
    // although the local frame is north first.
    grid[0] = -std::sin(gamma);
    grid[1] = std::cos(gamma);
    grid[n] = std::cos(gamma);
    grid[n + 1] = std::sin(gamma);
    TrafoMultiplySquare(n, grid, local, m);
    TransformCovariance(n, m, q, out);
}
