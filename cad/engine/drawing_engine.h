#pragma once
// The drawing-engine stand-in: one Context per drawing project, owning that
// project (there is no process-wide current project). Member functions keep
// the names and argument orders the drawing-project wrapper calls, outputs as
// references, and return a status of engine_status.h (0 = success); a failed
// call changes nothing. One context is used by one thread at a time;
// different contexts may run on different threads.
//
// Texts are bytes in the ANSI code page; paths are in the older code's form and
// reach the file system through win::ToSystemPath. The engine writes no lock
// files: every successful read, new project and write answers lock status 1
// ("Not locked").
#include "cad/engine/engine_status.h"
#include "cad/engine/project_model.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vyk::drawing_engine {

inline constexpr std::int32_t kEngineVersion = 100;
inline constexpr std::int32_t kLockNotLocked = 1;

class Context;

// Graphic callbacks, process-wide: pen (colour index), move to, line to and
// point, in viewport pixels. PlotWindow draws through them.
using PenCallback = void (*)(std::int32_t colourIndex);
using PixelCallback = void (*)(std::int32_t x, std::int32_t y);
std::int32_t P3RegisterCallbacksGraphic(PenCallback pen, PixelCallback moveTo, PixelCallback lineTo,
                                        PixelCallback point, std::int32_t reserved);

// Terrain models: what a provider of them answers for a context. The default
// holds none: CheckDtm status 0 with state 0, the other calls
// kNoTerrainModels, QuickProfile -1.
class TerrainProvider
{
public:
    virtual ~TerrainProvider() = default;
    virtual std::int32_t CheckDtm(const Context& context, std::int32_t layer, std::int32_t& a, std::int32_t& b,
                                  std::int32_t& c, std::int32_t& state);
    virtual std::int32_t DtmLink(Context& context, std::int32_t layer, std::int32_t& dtm);
    virtual std::int32_t DtmEdge(Context& context, std::int32_t layer, std::int32_t value, std::int32_t& result);
    // found 0 outside the triangulation; t1 .. t3 the triangle's point numbers.
    virtual std::int32_t GetDtmElevation(const Context& context, std::int32_t dtm, double x, double y, std::int32_t& t1,
                                         std::int32_t& t2, std::int32_t& t3, std::int32_t& t4, std::int32_t& found,
                                         double& z);
    virtual std::int32_t GenerateContours(Context& context, std::int32_t a, std::int32_t layer, std::int32_t c1,
                                          std::int32_t c2);
    // Draws profile PLINEs for the line; n their count; negative on failure.
    virtual std::int32_t QuickProfile(Context& context, std::int32_t a, std::string_view layers, double x1, double y1,
                                      double x2, double y2, std::int32_t& out1, std::int32_t& n, double& d);
};

class Context
{
public:
    Context();

    // Makes a context with an empty project; never fails.
    static std::int32_t ContextCreate(std::unique_ptr<Context>& context);
    static std::int32_t ContextDestroy(std::unique_ptr<Context>& context);

    const ProjectModel& Model() const { return m_model; }

    // Project and file.
    std::int32_t CloseProject();
    std::int32_t NewProject(std::string_view path, std::int32_t& lockStatus);
    // Replaces the project only when the whole file is read; see project_file.h.
    std::int32_t ReadProject(std::string_view path, std::int32_t& lockStatus);
    std::int32_t WriteProject(std::int32_t option, std::string_view path, std::int32_t& lockStatus);
    // Header and chunk table only: outputs[1] the format version x 100,
    // outputs[8] the record count, outputs[9] the point count, the others 0.
    static std::int32_t ReadProjectHeader(std::string_view path, std::array<std::int32_t, 12>& outputs);
    std::int32_t SetAppVersion(std::int32_t a, std::int32_t b);
    std::int32_t SetDirtyFlag(std::int32_t flag);
    std::int32_t IsProjectDirty(std::int32_t& flag) const;
    // Numbers stay valid: succeeds and changes nothing.
    std::int32_t CompressProject();
    std::int32_t SetMaxObjects(std::int32_t option, std::int32_t a, std::int32_t b, std::int32_t c);
    std::int32_t GetMaxObjects(std::int32_t& a, std::int32_t& b, std::int32_t& c) const;
    std::int32_t GetEngineVersion(std::int32_t& version) const;
    std::int32_t GetDbaseVersion(std::int32_t& version) const;
    std::int32_t SetUserSettings(std::int32_t which, std::int32_t value);
    std::int32_t GetUnitSettings(std::array<double, 3>& reals, std::array<std::int32_t, 3>& ints,
                                 std::array<std::string, 6>& texts) const;
    std::int32_t SetUnitSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 3>& ints,
                                 const std::array<std::string, 6>& texts);
    std::int32_t GetLinkSettings(std::array<double, 3>& reals, std::array<std::int32_t, 10>& ints,
                                 std::array<std::string, 4>& texts) const;
    std::int32_t SetLinkSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 10>& ints,
                                 const std::array<std::string, 4>& texts);
    std::int32_t GetContourSettings(std::array<double, 3>& reals, std::array<std::int32_t, 13>& ints,
                                    std::array<std::string, 3>& texts) const;
    std::int32_t SetContourSettings(const std::array<double, 3>& reals, const std::array<std::int32_t, 13>& ints,
                                    const std::array<std::string, 3>& texts);
    std::int32_t GetDisplaySettings(double& real, std::array<std::int32_t, 14>& ints) const;
    std::int32_t SetDisplaySettings(double real, const std::array<std::int32_t, 14>& ints);
    std::int32_t GetGridSettings(std::int32_t view, GridSettings& grid) const;
    std::int32_t SetGridSettings(std::int32_t view, const GridSettings& grid);

    // Records. GetObjectCount is the highest record number ever given.
    std::int32_t GetObjectCount(std::int32_t& count) const;
    // 0 when the record is live (kind mask 0: any kind).
    std::int32_t ValidRec(std::int32_t record, std::int32_t kindMask) const;
    std::int32_t ValidPoint(std::int32_t pointNumber) const;
    std::int32_t GetRecInfo(std::int32_t record, std::int32_t& type, std::int32_t& layer, std::int32_t& info3,
                            std::int32_t& info4, std::int32_t& link, std::int32_t& info6, std::int32_t& info7,
                            std::int32_t& flags, std::int32_t& count) const;
    // Mask bits: 1 info3 (colour), 2 info4, 8 link, 16 info6, 32 info7,
    // 0x80 selected (value 0 or not), 0x400 layer.
    std::int32_t SetRecInfo(std::int32_t record, std::int32_t mask, std::int32_t value);
    // The name cut to size - 1 bytes.
    std::int32_t GetRecName(std::int32_t record, std::int32_t size, std::string& name) const;
    std::int32_t PutRecName(std::int32_t record, std::int32_t length, std::string_view name);
    std::int32_t DeleteRecs(std::int32_t record);
    std::int32_t CopyRec(std::int32_t record, std::int32_t& copy);

    // Points.
    std::int32_t NewPtRec(double x, double y, double z, std::int32_t layer, std::int32_t view, std::int32_t option,
                          std::int32_t& pointNumber, std::int32_t& record);
    std::int32_t PtRec2PtNum(std::int32_t record, std::int32_t& pointNumber) const;
    std::int32_t PtNum2PtRec(std::int32_t pointNumber, std::int32_t& record) const;
    std::int32_t GetPtXyz(std::int32_t pointNumber, double& x, double& y, double& z) const;
    std::int32_t PutPtXyz(std::int32_t pointNumber, double x, double y, double z);
    std::int32_t FirstAvailablePt(std::int32_t& pointNumber) const;
    // Points from FirstAvailablePt upward; names holds count slots of 17 bytes
    // that become the points' names. The work area and the five further
    // outputs are unused and zero.
    std::int32_t PutPtArray(const double* x, const double* y, const double* z, const char* names, std::int32_t count,
                            std::int32_t layer, std::int32_t view, std::int32_t a, std::int32_t b, std::int32_t c,
                            std::int32_t d, std::int32_t e, unsigned char* workArea, std::int32_t& written,
                            std::int32_t* pointNumbers, std::int32_t* records, std::array<std::int32_t, 5>& further);
    std::int32_t PutPtLabel(std::int32_t record, double a, double b, double c, double d, double e, std::int32_t f,
                            std::int32_t g, std::int32_t h, std::int32_t i, std::int32_t j, std::int32_t k);

    // PLINE records; control points numbered from 1.
    std::int32_t NewPlineRec(std::int32_t layer, std::int32_t view, std::int32_t count, const double* pairs,
                             std::int32_t& record);
    // A PLINE marked as a circle (header value 1 = 1): its one control point
    // is the centre, its header keeps the radius (see PlineGetRadius).
    std::int32_t CreatePlineCircle(double x, double y, double radius, std::int32_t view, std::int32_t layer,
                                   std::int32_t& record);
    // The radius of a circle PLINE; kWrongRecordKind for any other record.
    std::int32_t PlineGetRadius(std::int32_t record, double& radius) const;
    std::int32_t PlineGetHeader(std::int32_t record, std::int32_t& h1, double& station, double& elevation) const;
    std::int32_t PlineSetHeader(std::int32_t record, std::int32_t h1, double station, double elevation);
    std::int32_t PlineGetCp(std::int32_t record, std::int32_t i, double& x, double& y) const;
    std::int32_t PlineMoveCp(double x, double y, std::int32_t record, std::int32_t i);
    // The new point becomes control point i (count + 1 appends).
    std::int32_t PlineAddCp(double x, double y, std::int32_t record, std::int32_t i);
    std::int32_t PlineDeleteCp(std::int32_t record, std::int32_t i);
    std::int32_t PlineReverse(std::int32_t record, std::int32_t first, std::int32_t last);
    // Azimuth in degrees clockwise from +y in [0, 360), distance in plan.
    static std::int32_t Inverse(double x1, double y1, double x2, double y2, double& azimuth, double& distance);

    // TEXT records; the record takes its layer's colour, the colour argument is
    // kept with the text's values.
    std::int32_t NewTextRec(double x, double y, double z, double r4, double r5, double r6, double r7, std::int32_t i1,
                            std::int32_t layer, std::int32_t colour, std::int32_t view, std::int32_t i2,
                            std::int32_t i3, std::int32_t i4, std::int32_t i5, std::int32_t length,
                            std::string_view text, std::int32_t& record);
    // The text cut to size - 1 bytes.
    std::int32_t GetTextRec(std::int32_t record, std::int32_t size, std::array<std::int32_t, 4>& ints,
                            std::array<double, 7>& reals, std::string& text) const;
    std::int32_t ModifyTextRec(std::int32_t record, const std::array<double, 7>& reals,
                               const std::array<std::int32_t, 4>& ints, std::int32_t count, std::string_view text);

    // BLOCK inserts; reals[0 .. 2] are the insertion point.
    std::int32_t GetBlockInsert(std::int32_t record, std::string& name, std::array<std::int32_t, 5>& ints,
                                std::array<double, 9>& reals) const;
    std::int32_t NewBlockInsert(std::int32_t info7, std::string_view name, std::int32_t layer, std::int32_t info3,
                                const std::array<std::int32_t, 5>& ints, const std::array<double, 9>& reals,
                                std::int32_t& record);
    std::int32_t ModifyBlockInsert(std::int32_t record, std::string_view name, const std::array<std::int32_t, 5>& ints,
                                   const std::array<double, 9>& reals);

    // Images.
    std::int32_t NumImages(std::int32_t& count) const;
    std::int32_t GetImageInfo(std::int32_t index, std::array<double, 4>& values, std::int32_t& mode, std::int32_t& view,
                              std::string& path) const;
    std::int32_t NewImage(double a, double c, double d, double b, std::int32_t mode, std::int32_t view,
                          std::string_view path, std::int32_t& index);

    // SET records: ordered signed point numbers, elements numbered from 1.
    std::int32_t NewSetRec(std::int32_t layer, std::int32_t view, std::int32_t count, const std::int32_t* pointNumbers,
                           std::int32_t& record);
    std::int32_t GetSetPoint(std::int32_t set, std::int32_t i, std::int32_t& pointNumber) const;
    // The new element becomes element max(1, min(position, count + 1)).
    std::int32_t SetAddPt(std::int32_t option, std::int32_t set, std::int32_t position, std::int32_t pointNumber);
    // Removes elements first .. last from the SET only.
    std::int32_t SetDelPt(std::int32_t option, std::int32_t set, std::int32_t first, std::int32_t last);
    std::int32_t SetReverseElems(std::int32_t option, std::int32_t set, std::int32_t first, std::int32_t last);
    // Appends element 1's point number unless the last element already is it.
    std::int32_t CloseRec(std::int32_t record);
    std::int32_t GetBegStation(std::int32_t record, double& station) const;
    // kind 5: a SET of new points on layer through the PLINE's control points;
    // the PLINE is deleted.
    std::int32_t ConvertRec(std::int32_t record, std::int32_t kind, std::int32_t value, std::int32_t option,
                            std::int32_t layer);
    // Nearest live record of the view to (x, y) within max(|dx|, |dy|):
    // POINTs by their position, PLINEs and SETs by their segments (a circle
    // by its circumference), TEXTs and BLOCK inserts by their insertion
    // point. kindMask has bit k for kind k (0: every kind); found is the
    // record or 0.
    std::int32_t SearchObject(double x, double y, double dx, double dy, std::int32_t view, std::int32_t kindMask,
                              std::int32_t& found) const;

    // Layers, indexed from 0.
    std::int32_t NumLayers(std::int32_t& count) const;
    std::int32_t GetLayerName(std::int32_t layer, std::string& name) const;
    std::int32_t SetLayerName(std::int32_t layer, std::string_view name);
    std::int32_t GetLayerIndex(std::string_view name, std::int32_t& layer) const;
    std::int32_t NewLayer(std::int32_t colour, std::int32_t colour2, std::int32_t value5, std::int32_t visible,
                          std::int32_t locked, std::int32_t value9, std::int32_t value11, std::string_view name,
                          std::int32_t& layer);
    std::int32_t SetCurrentLayer(std::string_view name);
    std::int32_t GetLayerInfo(std::int32_t layer, double& value1, double& value2,
                              std::array<std::int32_t, 9>& values) const;
    std::int32_t SetLayerInfo(double value1, double value2, std::int32_t layer,
                              const std::array<std::int32_t, 9>& values);
    std::int32_t GetLayerIsolate(std::int32_t& on, std::int32_t& layer) const;
    std::int32_t SetLayerIsolate(std::int32_t on, std::int32_t layer);
    // k = 0 POINTs, 1 PLINEs, 2 TEXTs, 3 SETs, 4 every other kind.
    std::int32_t DeleteObjectsOnLayer(std::int32_t k, std::int32_t layer);
    // Fails for layer 0 and for a layer that holds records; the layers above
    // move down one index and their records follow.
    std::int32_t DeleteLayer(std::int32_t layer);
    // linked: 1 when the terrain provider holds a model for the layer.
    std::int32_t CheckDtm(std::int32_t layer, std::int32_t& a, std::int32_t& b, std::int32_t& c,
                          std::int32_t& linked) const;
    // A slot the exchange library keeps its per-context DWG and DGN library
    // in; it lives and dies with the context.
    void SetExchangeSlot(std::shared_ptr<void> slot) { m_exchangeSlot = std::move(slot); }
    const std::shared_ptr<void>& ExchangeSlot() const { return m_exchangeSlot; }

    // Terrain calls, answered by the context's provider (see TerrainProvider);
    // null restores the default.
    void SetTerrainProvider(std::shared_ptr<TerrainProvider> provider);
    std::int32_t DtmLink(std::int32_t layer, std::int32_t& dtm);
    std::int32_t DtmEdge(std::int32_t layer, std::int32_t value, std::int32_t& result);
    std::int32_t GetDtmElevation(std::int32_t dtm, double x, double y, std::int32_t& t1, std::int32_t& t2,
                                 std::int32_t& t3, std::int32_t& t4, std::int32_t& found, double& z) const;
    std::int32_t GenerateContours(std::int32_t a, std::int32_t layer, std::int32_t c1, std::int32_t c2);
    std::int32_t QuickProfile(std::int32_t a, std::string_view layers, double x1, double y1, double x2, double y2,
                              std::int32_t& out1, std::int32_t& n, double& d);

    // Selection: mode 3 replaces the selection, 0 narrows it to the matches.
    std::int32_t SelectByType(std::int32_t kind, std::int32_t a, std::int32_t mode, std::int32_t b);
    std::int32_t SelectByLayer(std::string_view name, std::int32_t kindMask, std::int32_t a, std::int32_t mode,
                               std::int32_t b);
    std::int32_t SelectByView(std::int32_t view, std::int32_t kindMask, std::int32_t a, std::int32_t mode,
                              std::int32_t b);
    std::int32_t SelectFlagCount(std::int32_t a, std::int32_t b, std::int32_t& count) const;
    // 0 with the first selected record numbered from or higher; kNotFound after the last.
    std::int32_t Search4SelectRec(std::int32_t a, std::int32_t b, std::int32_t from, std::int32_t c,
                                  std::int32_t& record) const;
    // 3: clear the selection and list the records created from now on; 7: make
    // exactly those records the selection.
    std::int32_t ChangeRecStatus(std::int32_t code, std::int32_t a, std::int32_t b);

    // Attributes: definition sets numbered from 0 in file order; values by
    // set name, attribute name, record and element.
    std::int32_t LoadAttribDefFile(std::string_view path);
    std::int32_t GetNumAttribDefs(std::int32_t& count) const;
    std::int32_t AttribIndexName(std::int32_t index, std::string& name) const;
    std::int32_t RecHasAttribute(std::int32_t set, std::int32_t record, std::int32_t& has) const;
    std::int32_t GetDblAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                              double& value) const;
    std::int32_t PutDblAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                              double value);
    std::int32_t GetIntAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                              std::int32_t& value) const;
    std::int32_t PutIntAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                              std::int32_t value);
    // Text cut to min(size, the attribute's size) - 1 bytes.
    std::int32_t GetStringAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                                 std::int32_t size, std::string& text) const;
    std::int32_t PutStringAttrib(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                                 std::int32_t size, std::string_view text);
    // The set's buffer attribute; size must be the buffer's.
    std::int32_t GetAttribBuffer(std::string_view set, std::int32_t record, std::int32_t element, std::int32_t size,
                                 void* buffer) const;
    std::int32_t PutAttribBuffer(std::string_view set, std::int32_t record, std::int32_t element, std::int32_t size,
                                 const void* buffer);

    // Polysegments: planar chains of straight pieces and arcs held by handle
    // until DeletePolyseg or the context's end (see polysegment.cpp).
    // From a SET (a negative element is the centre of the arc from the element
    // before it to the one after it) or a PLINE; station is the record's begin
    // station, length the chain's length.
    std::int32_t ComputePolysegRec(std::int32_t record, std::int32_t option, double value, double& station,
                                   double& length, std::int32_t& handle);
    std::int32_t NewPolyseg(std::int32_t& handle);
    std::int32_t AddLine2Polyseg(std::int32_t handle, std::int32_t a, std::int32_t b, double x1, double y1, double z1,
                                 double x2, double y2, double z2);
    std::int32_t DeletePolyseg(std::int32_t handle);
    // Sets the begin station; endStation is where the chain ends.
    std::int32_t StationPolyseg(double station, std::int32_t handle, double& endStation);
    // (a, b): the unit vector to the right of the direction of travel there.
    std::int32_t LocateStationOnPolyseg(std::int32_t handle, double station, std::int32_t& piece, double& x,
                                        double& y, double& z, double& fraction, double& a, double& b) const;
    std::int32_t IsPolysegClosed(std::int32_t handle, std::int32_t& closed) const;
    std::int32_t AreaOfPolyseg(std::int32_t handle, double& area) const;
    // The parallel at offset (positive: right of travel): straight pieces
    // shifted, arcs concentric, corners mitred, collapsed pieces dropped.
    std::int32_t OffsetPolyseg(std::int32_t handle, double offset, std::int32_t& result);
    // type 5: a SET of new points, a radius point "RP" (negative, info7 0)
    // after each arc's start; type 3: a PLINE through the vertices.
    std::int32_t PolysegToRec(std::int32_t handle, std::int32_t a, std::int32_t b, std::int32_t c,
                              std::int32_t templateRecord, std::int32_t d, std::int32_t type, std::int32_t info7,
                              std::int32_t layer, std::int32_t info3, std::int32_t info4, std::int32_t& record);

    // View and plotting. GetViewExtents: the extents of the view's live
    // records (valid 0 for an empty view, aspect 1.0). SetViewport and
    // SetWorld pair viewport corners with world corners; PlotWindow draws the
    // visible records of the view through the graphic callbacks, clipped to
    // SetClip: pens from the layers' colours, points through the point
    // callback, PLINEs and SETs as lines (arcs as chords of at most 5
    // degrees), TEXTs and BLOCK inserts as a point.
    std::int32_t GetViewExtents(std::int32_t view, double& xmin, double& ymin, double& xmax, double& ymax,
                                double& aspect, std::int32_t& valid) const;
    std::int32_t SetClip(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    std::int32_t SetViewport(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    std::int32_t SetWorld(double x0, double y0, double x1, double y1);
    std::int32_t PlotWindow(double x1, double y1, double x2, double y2, std::int32_t a, std::int32_t view,
                            std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e, std::int32_t f,
                            std::int32_t g, std::int32_t h, std::int32_t i, std::int32_t j) const;

    // Undo by snapshots of the project: UndoInit keeps at most n (0 turns
    // undo off and drops them), SetUndoCmd pushes the project as it is now
    // (the oldest goes beyond the limit), SelectUndoRecs counts them and
    // UndoCommand restores the newest and drops it (kNotFound when none).
    std::int32_t UndoInit(std::int32_t n);
    std::int32_t SetUndoCmd();
    std::int32_t SelectUndoRecs(std::int32_t& count) const;
    std::int32_t UndoCommand();

    // One piece of a polysegment; radius 0 for a straight piece, else signed
    // (positive: centre right of the chord) with its centre.
    struct PolyPiece
    {
        double x0, y0, z0, x1, y1, z1;
        double radius = 0.0;
        double cx = 0.0, cy = 0.0;
    };
    struct Polyseg
    {
        std::vector<PolyPiece> pieces;
        double station = 0.0;
    };

private:
    Record* LiveRecord(std::int32_t record);
    const Record* LiveRecord(std::int32_t record) const;
    const Record* LivePoint(std::int32_t pointNumber) const;
    bool ValidLayer(std::int32_t layer) const;
    std::int32_t CanCreate() const;
    std::int32_t AddRecord(Record record);
    std::int32_t AddPoint(double x, double y, double z, std::int32_t layer, std::int32_t view, std::string name,
                          std::int32_t& pointNumber, std::int32_t& record);
    void RemoveRecord(std::int32_t record);
    void Select(std::int32_t record, bool on);
    template <class Match>
    void ApplySelection(std::int32_t mode, Match match);
    const AttributeDefinition* FindAttribute(std::string_view set, std::string_view name) const;
    std::int32_t PutValue(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                          const AttributeValue& value);
    const AttributeValue* FindValue(std::string_view set, std::string_view name, std::int32_t record,
                                    std::int32_t element) const;
    void Touch() { m_dirty = true; }
    void Reset(ProjectModel model);
    void IndexLayers();

    ProjectModel m_model;
    // Layer names in lower case (ASCII) to the first layer of that name, so
    // that a lookup costs the same however many layers there are.
    std::unordered_map<std::string, std::int32_t> m_layerIndex;
    std::vector<std::int32_t> m_selection; // sorted record numbers
    bool m_tracking = false;
    std::vector<std::int32_t> m_created; // records made since ChangeRecStatus (3)
    bool m_dirty = false;
    std::int32_t m_live = 0; // records not deleted, for the objects limit
    std::map<std::int32_t, Polyseg> m_polysegs;
    std::int32_t m_nextPolyseg = 0;
    std::int32_t m_undoLimit = 0;
    std::shared_ptr<TerrainProvider> m_terrain;
    std::shared_ptr<void> m_exchangeSlot;
    std::array<std::int32_t, 4> m_clip{-100000, -100000, 100000, 100000};
    std::array<double, 4> m_viewport{0, 0, 1, 1};
    std::array<double, 4> m_world{0, 1, 1, 0};
    std::deque<ProjectModel> m_undo;
};

} // namespace Vyk::drawing_engine
