/*
 * Plans a route that takes a vessel onto a survey line and keeps the settings that shape it.
 * Compute checks what the mode needs, picks the end of the target line to enter and hands
 * positions, courses and limits to CDubinsPathTrack. There the end points are shifted by run-out
 * and run-in, the Dubins path is sampled into points, and points lying too close together are
 * dropped. The points and then the target's own sections become the new line, which replaces
 * TurnLine as the last step. Courses are degrees clockwise from north, so x goes with the sine and
 * y with the cosine; the planner takes radians.
 */
#include "survey/turning_track.h"

#include "settings/settings_subkey.h"
#include "survey/navigation.h"
#include "survey/survey_line_queries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kTurningTrackSubKey = "Turning Track";
// The reader tests only the lowest bit: an archive marked 3 would be read with this layout, one
// marked 2 skipped.
constexpr std::uint16_t kArchiveVersion = 1;

struct Threshold {
    const char* name;
    DWORD value;
};
// Compute clamps the setting to 0 to 135, the span of this table. With 0 the radius is never
// reduced, as PrepareEndpoints asks for differences strictly below the threshold.
const Threshold kThresholds[] = {{"No Threshold", 0}, {"5 deg", 5},   {"10 deg", 10},
                                 {"20 deg", 20},      {"30 deg", 30}, {"45 deg", 45},
                                 {"70 deg", 70},      {"90 deg", 90}, {"135 deg", 135}};

void TurningReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // placeholder does not loop. The searched text must not be empty.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

namespace Vyk::TurningTrack {

// The fields carry no tags, so their order and widths are the format: a change here needs the same
// change in serialize_from.
void Settings::serialize_to(Vyk::IArchive& archive, unsigned) const
{
    archive.WriteUInt16(kArchiveVersion).WriteUInt16(Flag).WriteUInt16(Mode);
    archive.WriteInt32(NodeId).WriteInt32(AdjId);
    archive.WriteDouble(MinRadius).WriteDouble(RunOut).WriteDouble(RunIn);
    archive.WriteInt32(MaxTurnAngle).WriteInt32(SameDirThreshold).WriteInt32(SectionReducer);
    archive.WriteInt32(BestFitScenario).WriteInt32(ExtraInt1).WriteInt32(ExtraInt2);
    archive.WriteDouble(ExtraValue).WriteString(NameSpecifier);
}

void Settings::serialize_from(Vyk::IArchive& archive)
{
    std::uint16_t version = 0;
    archive.ReadUInt16(version);
    if (!TestFlags(version, 1)) return;
    std::uint16_t mode = 0;
    archive.ReadUInt16(Flag).ReadUInt16(mode);
    archive.ReadInt32(NodeId).ReadInt32(AdjId);
    archive.ReadDouble(MinRadius).ReadDouble(RunOut).ReadDouble(RunIn);
    archive.ReadInt32(MaxTurnAngle).ReadInt32(SameDirThreshold).ReadInt32(SectionReducer);
    archive.ReadInt32(BestFitScenario).ReadInt32(ExtraInt1).ReadInt32(ExtraInt2);
    archive.ReadDouble(ExtraValue).ReadString(NameSpecifier);
    // Mode is set after the last read, so a read that throws leaves it unchanged although earlier
    // fields may already be new.
    Mode = mode;
}

// Saves or loads depending on the flag. The three Extra fields travel only in the archive; a load
// from the registry leaves them as they are.
void Settings::TransferRegistry(ISettingsProvider& provider, bool load)
{
    // Deleting the key before a save keeps values that are no longer written from surviving in it.
    if (!load) DeleteSettingsSubKey(provider, kTurningTrackSubKey);
    auto key = OpenSettingsSubKey(provider, kTurningTrackSubKey);
    if (!key) return;
    if (!load) {
        key->WriteWord("Flag", Flag);
        key->WriteWord("Mode", Mode);
        key->WriteInt("NodeId", NodeId);
        key->WriteInt("AdjId", AdjId);
        key->WriteDouble("MinRadius", MinRadius);
        key->WriteDouble("RunOut", RunOut);
        key->WriteDouble("RunIn", RunIn);
        key->WriteInt("MaxTurnAngle", MaxTurnAngle);
        key->WriteInt("SameDirThreshold", SameDirThreshold);
        key->WriteInt("SectionReducer", SectionReducer);
        key->WriteInt("BestFitScenario", BestFitScenario);
        key->WriteCString("NameSpecifier", CString(NameSpecifier.c_str()));
        return;
    }
    // These defaults repeat the member initialisers of Settings; change both together, or a fresh
    // object and a load from an empty key will differ.
    key->ReadWordDefault("Flag", Flag, 0);
    key->ReadWordDefault("Mode", Mode, 0);
    key->ReadIntDefault("NodeId", NodeId, -1);
    key->ReadIntDefault("AdjId", AdjId, -1);
    key->ReadDoubleDefault("MinRadius", MinRadius, 50.0);
    key->ReadDoubleDefault("RunOut", RunOut, 0.0);
    key->ReadDoubleDefault("RunIn", RunIn, 0.0);
    key->ReadIntDefault("MaxTurnAngle", MaxTurnAngle, 5);
    key->ReadIntDefault("SameDirThreshold", SameDirThreshold, 30);
    key->ReadIntDefault("SectionReducer", SectionReducer, 50);
    key->ReadIntDefault("BestFitScenario", BestFitScenario, -1);
    CString specifier;
    key->ReadCStringDefault("NameSpecifier", specifier, "turn_to_#L");
    NameSpecifier = specifier.GetString();
}

}  // namespace Vyk::TurningTrack

void GetThresholdList(CStringArray& names, CDWordArray& values)
{
    // Both arrays lose their old content and are filled in step, so one index serves the name and
    // its value.
    names.RemoveAll();
    values.RemoveAll();
    for (const auto& entry : kThresholds) {
        names.Add(entry.name);
        values.Add(entry.value);
    }
}

// A half turn can make d²/4 exceed R² by rounding: the root is clamped at 0.
TrackPoint DubinsArcCentre(const DubinsSegment& segment)
{
    const TrackPoint mid{(segment.startX + segment.endX) / 2.0, (segment.startY + segment.endY) / 2.0};
    const double r = segment.radius;
    const double dx = segment.endX - segment.startX;
    const double dy = segment.endY - segment.startY;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (r == 0.0 || d == 0.0) return mid;
    // Distance from the chord's midpoint to the centre, by Pythagoras on the radius and half the
    // chord.
    const double h = std::sqrt(std::max(r * r - d * d / 4.0, 0.0));
    double nx = h * -dy / d;
    double ny = h * dx / d;
    // The normal computed above points left of the chord. A right turn (positive radius) of up to
    // half a circle has its centre on the right, and a longer arc swaps the side. Example: a right
    // quarter turn of radius 10 from (0, 0) to (10, 10) has midpoint (5, 5) and normal (-5, 5);
    // flipped, it gives the centre (10, 0).
    if ((r > 0.0) != (segment.length > std::fabs(r) * kPi)) {
        nx = -nx;
        ny = -ny;
    }
    return {mid.x + nx, mid.y + ny};
}

void CDubinsPathTrack::PrepareEndpoints(double& x1, double& y1, double& course1Rad, double& x2, double& y2,
                                        double& course2Rad, double& radius) const
{
    course1Rad = StartCourse * kDegToRad;
    x1 = StartX + RunOut * std::sin(course1Rad);
    y1 = StartY + RunOut * std::cos(course1Rad);
    course2Rad = EndCourse * kDegToRad;
    // Half a turn is added to the course so that the run-in point lies before the end point,
    // leaving a straight leg of RunIn into it.
    x2 = EndX + RunIn * std::sin(course2Rad + kPi);
    y2 = EndY + RunIn * std::cos(course2Rad + kPi);
    radius = Radius;
    if (KeepRadius) return;

    const double b = BearingDeg(x1, y1, x2, y2, 0.0);
    const double d1 = std::fabs(AngleDifference(StartCourse, EndCourse));
    const double d2 = std::fabs(AngleDifference(StartCourse, b));
    // Both the end course and the bearing to the run-in point must be close to the start course;
    // otherwise the full radius stays.
    if (!(SameDirThreshold > d1 && SameDirThreshold > d2)) return;
    // Nearly the same way already: a full-radius turn would overshoot the run-in point.
    CSection runIn(SectionPoint{x2, y2, 0.0, 0.0},
                   SectionPoint{x2 + 100.0 * std::sin(course2Rad), y2 + 100.0 * std::cos(course2Rad), 0.0, 0.0},
                   0.0, {}, false, false);
    // The section starts at the run-in point and follows the end course, so a negative along value
    // means the start still lies short of that point.
    const double a = runIn.GetAlong(x1, y1);
    const double o = runIn.GetOffset(x1, y1);
    // Example: radius 50, along -80, offset 11: 110 exceeds 80, so the radius becomes 11 / 2.2 =
    // 5. An offset of 0 gives radius 0, which BuildPoints turns into a straight leg.
    if (a < 0.0 && 2.2 * radius > std::fabs(a)) radius = std::min(std::fabs(o), std::fabs(a)) / 2.2;
}

void CDubinsPathTrack::AppendTurn(std::vector<TrackPoint>& out, const DubinsSegment& segment, double radius) const
{
    const double chord = std::hypot(segment.endX - segment.startX, segment.endY - segment.startY);
    if (chord == 0.0) return;  // a full turn has no usable centre
    const int dir = segment.radius > 0.0 ? 1 : -1;
    const TrackPoint c = DubinsArcCentre(segment);
    const double m = BearingDeg(c.x, c.y, segment.startX, segment.startY, 0.0);
    const double e = BearingDeg(c.x, c.y, segment.endX, segment.endY, 0.0);
    double sweep = AngleDifference(e, m);
    // The sweep must have the sign of the turn: a difference of 30 degrees on a left turn becomes
    // -330, the long way round.
    if (sweep < 0.0 && dir == 1) sweep += 360.0;
    if (sweep > 0.0 && dir == -1) sweep -= 360.0;
    const double s = std::fabs(sweep);
    // Rounding can give a vanishing arc the wrong sign, which the lines above turn into almost 360
    // degrees. Such sweeps are dropped, with a step of 5 those over 350, or a full circle would be
    // drawn.
    if (s > 360.0 - 2.0 * AngleStep) return;
    // AngleStep must not be 0. The count is cut down, so a sweep of 47 degrees in steps of 5 ends
    // with the sample at 45; the exact end of the arc is not added here.
    const int n = static_cast<int>(s / AngleStep);
    const double r = std::fabs(radius);
    for (int k = 0; k <= n; ++k) {
        const double angle = (m + k * AngleStep * dir) * kDegToRad;
        out.push_back({c.x + r * std::sin(angle), c.y + r * std::cos(angle)});
    }
}

int CDubinsPathTrack::BuildPoints(std::vector<TrackPoint>& out, int scenario) const
{
    out.clear();
    double x1, y1, course1, x2, y2, course2, radius;
    PrepareEndpoints(x1, y1, course1, x2, y2, course2, radius);
    // Without a run-out the shifted start equals the vessel's start, and the path's first point
    // already covers it.
    if (RunOut > 0.0) out.push_back({StartX, StartY});
    if (radius > 0.0) {
        DubinsPlanner planner;
        planner.SetTurnRadius(radius);
        const DubinsPath path = planner.ShortestDubinsPath(x1, y1, course1, x2, y2, course2, scenario);
        if (path.status == 0 && !path.segments.empty()) {
            out.push_back({path.segments.front().startX, path.segments.front().startY});
            for (const DubinsSegment& segment : path.segments) {
                // A straight segment needs only its end, as its start is already in the list or
                // close to the last sample. Repeated points are left for PlanTurningTrack to thin.
                if (segment.kind != 0)
                    AppendTurn(out, segment, radius);
                else
                    out.push_back({segment.endX, segment.endY});
            }
        }
    } else {
        out.push_back({x1, y1});
        out.push_back({x2, y2});
    }
    if (RunIn > 0.0) out.push_back({EndX, EndY});
    return static_cast<int>(out.size());
}

int CDubinsPathTrack::PlanTurningTrack(std::vector<TrackPoint>& out, int scenario) const
{
    out.clear();
    std::vector<TrackPoint> raw;
    if (BuildPoints(raw, scenario) == 0) return 0;
    out.push_back(raw.front());
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const TrackPoint& last = out.back();
        // The distance is taken from the last point kept, not from the previous raw one, so small
        // steps add up: with spacing 1, points at 0, 0.6 and 1.2 leave 0 and 1.2. The first point
        // always stays, the last may go.
        if (ArcLength2D(last.x, last.y, raw[i].x, raw[i].y, 0.0) >= MinSpacing) out.push_back(raw[i]);
    }
    return static_cast<int>(out.size());
}

const CSection* GetLastSection(const CSurveyLine& line)
{
    // The pointer leads into the line's own section list, so it must not be used after that list
    // changes.
    return line.Sections().empty() ? nullptr : &line.Sections().back();
}

namespace {

struct TrackTarget {
    double x = 0.0;
    double y = 0.0;
    double course = 0.0;
    bool atLineEnd = false;
};

// Modes up to 2 need a valid vessel, and mode 2 the auxiliary as well; mode 3 needs reference
// sections. Only modes 0 and 3 insist on a target line.
bool PreconditionsHold(const TurningTrackContext& c, int mode)
{
    const bool hasTarget = !c.TargetLine.Sections().empty();
    if (mode <= 2 && !c.VesselValid) return false;
    if (mode == 3 && c.ReferenceSections.empty()) return false;
    if ((mode == 0 || mode == 3) && !hasTarget) return false;
    if (mode == 2 && !c.AuxiliaryValid) return false;
    return true;
}

// The target must have sections. The nearer end wins, the start on a tie, and farEnd swaps the
// choice.
TrackTarget ChooseTarget(CSurveyLine& target, double px, double py, bool farEnd)
{
    const double w = GetDistanceToLineStart(target, px, py);
    const double v = GetDistanceToLineEnd(target, px, py);
    const CSection& first = target.Sections().front();
    const CSection& last = target.Sections().back();
    const TrackTarget start{first.GetStart().x, first.GetStart().y, first.GetGeometry().startBearing, false};
    // Entering at the end means running the line backwards, so a bearing of 45 becomes a course of
    // 225.
    const TrackTarget end{last.GetEnd().x, last.GetEnd().y, NormalizeDegrees(last.GetGeometry().startBearing + 180.0),
                          true};
    const TrackTarget& primary = v >= w ? start : end;
    const TrackTarget& alternative = v >= w ? end : start;
    return farEnd ? alternative : primary;
}

void AppendTargetSections(CSurveyLine& line, CSurveyLine& target, bool reversed)
{
    // The target is turned round in place and turned back after the loop; both calls must stay
    // paired, or the caller's line is left reversed.
    if (reversed) target.Reverse(false);
    // The start KP is moved back by the length of the turn, so KPs along the target part stay as
    // they were. Take the length before the loop adds sections: start KP 10, turn length 500 and
    // scale 0.001 give 9.5.
    const double startKp = target.Sections().front().GetStartKp() - line.GetTotalLength() * target.GetKpScale();
    const double endKp = target.Sections().back().GetEndKp();
    for (const CSection& section : target.Sections()) {
        line.AppendPoint(section.GetEnd().x, section.GetEnd().y, 0.0, 0.0, 0.0);
        if (section.GetRadius() != 0.0) line.Sections().back().SetRadius(section.GetRadius());
    }
    if (reversed) target.Reverse(false);
    line.SetKpRange(startKp, endKp);
}

}  // namespace

bool TurningTrackContext::Compute(const Vyk::TurningTrack::Settings& settings)
{
    const int mode = settings.Mode;
    if (!PreconditionsHold(*this, mode)) return false;
    // Reached by modes that do not insist on a target: the result is true, yet TurnLine stays as
    // it was.
    if (TargetLine.Sections().empty()) return true;

    const bool fromVessel = mode <= 2;
    const double px = fromVessel ? VesselX : 0.0;
    const double py = fromVessel ? VesselY : 0.0;
    TrackTarget target = ChooseTarget(TargetLine, px, py, TestFlags(settings.Flag, Vyk::TurningTrack::Settings::FLAG_FAR_END));
    // A point has no direction of its own, so it is approached along the bearing from the vessel.
    if (TargetLine.kind == CSurveyLine::KIND_POINT) target.course = BearingDeg(px, py, target.x, target.y, 0.0);

    CDubinsPathTrack track;
    track.Radius = std::fabs(settings.MinRadius);
    track.RunOut = std::fabs(settings.RunOut);
    track.RunIn = std::fabs(settings.RunIn);
    track.AngleStep = std::min(settings.MaxTurnAngle, 30);
    // Keeps the step between 1 and 30, since AppendTurn divides by it: 45 becomes 30, while 0 and
    // negative settings become 1.
    if (track.AngleStep < 2) track.AngleStep = 1;
    track.SameDirThreshold = std::clamp(settings.SameDirThreshold, 0, 135);
    track.MinSpacing = 1.0;
    track.KeepRadius = false;

    if (!fromVessel || !VesselValid) return false;
    track.StartX = VesselX;
    track.StartY = VesselY;
    track.StartCourse = VesselHeading;
    track.EndX = target.x;
    track.EndY = target.y;
    track.EndCourse = target.course;
    std::vector<TrackPoint> points;
    const int n = track.PlanTurningTrack(points, settings.BestFitScenario);
    if (n == 0) return false;

    std::string name = settings.NameSpecifier;
    TurningReplaceAll(name, "#L", TargetLine.name);
    TurningReplaceAll(name, "#l", TargetLine.name);
    const bool targetColour = TestFlags(settings.Flag, Vyk::TurningTrack::Settings::FLAG_TARGET_COLOUR);
    const Vyk::color orange{1.0f, 0.647f, 0.0f, 1.0f};
    CSurveyLine line;
    line.Init(TargetLine.GetPathNarrow(), name, CSurveyLine::KIND_ROUTE, TargetLine.id,
              targetColour ? TargetLine.colour : orange);

    // The route begins 10 units astern, so the vessel already lies on its first leg instead of at
    // its very start.
    if (n >= 2) {
        double ax, ay;
        PolarPoint(VesselX, VesselY, 10.0, VesselHeading - 180.0, ax, ay);
        line.AppendPoint(ax, ay, 0.0, 0.0, 0.0);
    }
    for (const TrackPoint& p : points) line.AppendPoint(p.x, p.y, 0.0, 0.0, 0.0);
    if (TargetLine.kind != CSurveyLine::KIND_POINT) AppendTargetSections(line, TargetLine, target.atLineEnd);

    TurnLine = line;
    // One search with the full-search flag fills the new line's locate cache.
    TurnLine.flags |= CSurveyLine::FLAG_FULL_SEARCH;
    LocateSection(TurnLine, VesselX, VesselY);
    TurnLine.flags &= ~static_cast<std::uint32_t>(CSurveyLine::FLAG_FULL_SEARCH);
    return true;
}
