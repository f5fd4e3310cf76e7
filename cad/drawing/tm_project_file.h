#pragma once
// CTMProjectFile: one drawing project held by its own engine context (see
// cad/engine/drawing_engine.h). Every engine call leaves its status in the
// last status (0 = success); a Boolean result means that status is 0 unless a
// method says otherwise. Messages are shown only when the caller asks for
// them, and for a missing attribute-definition file (drawing_messages.h).
//
// The project path keeps the older code's text form (ANSI, "\" or "/") and is
// held whole; files are reached through win::ToSystemPath.
#include "cad/drawing/drawing_surface.h"
#include "cad/drawing/tm_attributes.h"
#include "cad/drawing/tm_records.h"
#include "cad/engine/drawing_engine.h"
#include "core/list_sink.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

struct TMProjectHeader
{
    float version;        // format version as GetVersion gives it
    std::int32_t records; // record count of the file
    std::int32_t points;  // point count of the file
};

class CTMProjectFile : public CObject
{
public:
    // Indexes of the definition sets the project relies on.
    enum AttributeSetIndex { kSetPoint, kSetLine, kSetPointTml, kSetLineTml, kSetComments, kSetHyperLink, kSetCount };
    static const char* const kAttributeSetNames[kSetCount];

    // A null path makes a new empty project named "Template.pro" in memory
    // (nothing on disk is read, copied or deleted); any other path opens the
    // file, or creates it from the "Template.pro" of its folder or from
    // nothing. The object exists when opening fails; the last status is then
    // not 0.
    CTMProjectFile(const char* path, bool loadAttributeDefinitions, bool showMessages, bool createSurveyLinesLayer);
    ~CTMProjectFile() override;
    CTMProjectFile(const CTMProjectFile&) = delete;
    CTMProjectFile& operator=(const CTMProjectFile&) = delete;

    // Whether the project may be read or written: true without a lock file; a
    // lock file (a regular file, two lines read) whose second line is "Locked
    // for Read" is deleted and the result is whether that succeeded; any other
    // content, or one that cannot be read, gives false.
    bool CheckLockFile();
    static CString LockStatusText(std::int32_t lockStatus);
    CString GetLockStatusText() const { return LockStatusText(m_lockStatus); }

    // A path without ".pro" or ".~pr" (case ignored) gets ".pro" appended.
    bool Save(const char* path, std::int32_t writeOption, bool showMessages);
    bool Compress(bool showMessages);
    bool IsDirty();
    void SetDirty(bool dirty);
    bool IsValidRecord(std::int32_t record) const;
    bool IsValidPoint(std::int32_t pointNumber) const;

    // With folder only: cut after the last "\" or "/", else after the last ":".
    CString GetProjectPath(bool folderOnly) const;
    void SetProjectPath(const char* path);

    int GetObjectCount();
    int GetMaxObjects();
    bool SetMaxObjects(int count);
    float GetVersion(bool engine);
    // 570 gives 5.70.
    static float VersionNumber(std::int32_t version);
    TMProjectHeader& ReadProjectHeader(TMProjectHeader& header);

    bool SetViewIndex(std::int32_t view);
    std::int32_t GetViewIndex() const { return m_viewIndex; }
    double GetUnitScale();
    // Returns the engine status (0 = success).
    std::int32_t SetUnitScale(double scale);
    CString GetUnitName();

    // Layers needed when a project is opened (the rest of the layer
    // operations build on these).
    int GetLayerCount();
    CString GetLayerName(std::int32_t layer);
    // Case ignored; -1 when none.
    int GetLayerIndex(const char* name);
    // Finds or makes the layer named by the first 16 characters and makes it
    // the current layer index; returns that index.
    int AddLayer(const char* name);
    std::int32_t GetCurrentLayerIndex() const { return m_currentLayer; }
    void GetNewLayerValues(std::int32_t& first, std::int32_t& second) const;
    void SetNewLayerValues(std::int32_t first, std::int32_t second);

    // Attributes.
    bool LoadAttributeDefinitions(bool load);
    bool AttributeDefinitionsLoaded() const { return m_attributesLoaded; }
    std::int32_t GetAttributeSetIndex(AttributeSetIndex set) const { return m_setIndexes[set]; }
    bool RecordHasAttribute(std::int32_t set, std::int32_t record);
    bool GetPointAttributes(std::int32_t record, TMPointAttributes& attributes);
    bool GetPointAttributeValues(std::int32_t record, double& kp, double& radius1, double& radius2,
                                 std::int32_t& setrec, double& attr1, double& attr2);
    bool PutPointAttributes(std::int32_t record, const TMPointAttributes& attributes);
    bool PutPointAttributeValues(std::int32_t record, double kp, double radius1, double radius2, std::int32_t setrec,
                                 double attr1, double attr2);
    bool GetSetAttributes(std::int32_t record, TMSetAttributes& attributes);
    bool PutSetAttributes(std::int32_t record, const TMSetAttributes& attributes);
    bool GetHyperlinkAndComment(std::int32_t record, TMHyperlinkComment& block);
    bool PutHyperlinkAndComment(std::int32_t record, const TMHyperlinkComment& block);

    // Records. Names are ANSI bytes; cuts back off to a character boundary
    // when the code page is UTF-8.
    bool GetRecordInfo(std::int32_t record, TMRecordInfo& info);
    int GetVertexCount(std::int32_t record);
    bool GetSegmentCount(std::int32_t record, TMRecordInfo& info, std::int32_t& segments);
    // A TEXT keeps its whole text unless info.name differs from its first 80
    // bytes (a dialog changing only the layer must not cut the text).
    bool PutRecordInfo(std::int32_t record, const TMRecordInfo& info);
    bool GetPointXyz(std::int32_t record, TMPointRecord& point);
    bool GetPointRecordXyz(std::int32_t record, TMRecordInfo& info, TMPointRecord& point);
    bool PutPointCoordinates(std::int32_t record, const TMPointRecord& point);
    bool PutPointXyz(std::int32_t record, const TMRecordInfo& info, const TMPointRecord& point);
    bool GetPolylineSegment(std::int32_t record, TMSegmentRecord& segment, std::int32_t i);
    bool GetRecordAndSegment(std::int32_t record, TMRecordInfo& info, TMSegmentRecord& segment, std::int32_t i);
    // One entry per segment (zero where a segment could not be read); returns
    // the segment count, 0 with a message for a record that is not a PLINE.
    int GetPolylineSegmentArray(std::int32_t record, std::vector<TMSegmentRecord>& segments);
    bool MovePolylineSegment(std::int32_t record, const TMSegmentRecord& segment, std::int32_t i);
    bool PutPolylineSegment(std::int32_t record, const TMRecordInfo& info, const TMSegmentRecord& segment,
                            std::int32_t i);
    bool InsertPolylineCp(std::int32_t record, std::int32_t i);
    bool DeletePolylineCp(std::int32_t record, std::int32_t i);
    bool ReversePolyline(std::int32_t record);
    bool DeleteRecord(std::int32_t record);
    int DuplicateRecord(std::int32_t record);
    bool FindNearestObject(double x, double y, std::int32_t& found, std::int32_t kindMask);
    bool LinkLayerRecords(std::int32_t layerA, std::int32_t layerB, std::int32_t record);
    bool SetRecordLink(TMRecordInfo* info, const std::int32_t* target);

    // Names and simple records.
    static CString GetRecordTypeName(std::int32_t kind);
    static CString GetSearchKindName(std::int32_t kind);
    CString GetRecordName(std::int32_t record);
    bool SetRecordName(std::int32_t record, const char* name);
    bool NewPoint(double x, double y, double z, double radius, bool circle, std::int32_t layer);
    bool NewNamedPoint(double x, double y, double z, const char* name, double radius, bool circle, std::int32_t layer);
    int NewPointRecord(TMRecordInfo& info, const TMPointRecord& point);
    int FindOrNewPointRecord(TMRecordInfo& info, const TMPointRecord& point, bool searchFirst);
    // Batches of 10; each batch's numbers and records go to its own offset, so
    // the output arrays (count entries) hold every point in order.
    int NewPoints(const double* x, const double* y, const double* z, int count, std::int32_t* numbers,
                  std::int32_t* records, std::int32_t layer);
    int NewPointsOnLayer(const double* x, const double* y, const double* z, int count, std::int32_t layer);
    std::int32_t PutPointLabel(std::int32_t record);
    bool NewCircle(double x, double y, double radius, std::int32_t layer);
    bool NewTwoPointPline(const double* points, std::int32_t layer);
    bool NewTwoPointPline(double x1, double y1, double x2, double y2, std::int32_t layer);
    bool NewTwoPointPline(double x1, double y1, double x2, double y2, const char* name, std::int32_t layer);
    int NewPlineFromSegment(const TMRecordInfo& info, const TMSegmentRecord& segment);
    int NewPline(const double* pairs, int count, const char* name, std::int32_t layer);
    bool NewText(double x, double y, double z, const char* text, std::int32_t layer);
    bool GetTextPosition(std::int32_t record, TMPointRecord& point);
    CString GetBlockName(const TMRecordInfo& info);
    bool GetBlockInsertInfo(std::int32_t record, TMRecordInfo& info, TMPointRecord* point);
    bool PutBlockInsert(TMRecordInfo& info, bool asNew, const TMPointRecord* point);
    int GetImageNames(CStringArray& names);
    bool NewImage(const char* path, double a, double b, double c, double d);

    // Layers; a negative layer index means the current layer index.
    bool SetLayerName(std::int32_t layer, const char* name);
    int SetCurrentLayerByName(const char* name);
    bool SetCurrentLayerByIndex(std::int32_t layer);
    int MakeSurveyLinesLayerCurrent();
    int SetCurrentLayerIndex(std::int32_t layer);
    void ResetLayerState(std::int32_t layer);
    bool GetLayerInfo(TMLayerInfo& info);
    bool PutLayerInfo(const TMLayerInfo& info);
    bool GetLayerState(std::int32_t layer, std::int32_t& colour, std::int32_t& colour2, bool& visible, bool& locked,
                       bool& isolated, bool& current, bool* dtmLinked);
    int GetLayerColour(std::int32_t layer);
    bool SetLayerColours(std::int32_t layer, std::int32_t colour, std::int32_t colour2);
    bool SetLayerVisible(std::int32_t layer, bool on);
    bool SetLayerLocked(std::int32_t layer, bool on);
    bool SetLayerProperties(std::int32_t layer, std::int32_t colour, std::int32_t colour2, bool visible, bool locked,
                            bool isolate, bool makeCurrent);
    bool IsLayerLocked(std::int32_t layer);
    bool IsLayerLinkFlagSet(std::int32_t layer);
    bool IsLayerValue10Set(std::int32_t layer);
    bool IsLayerVisible(std::int32_t layer);
    std::int32_t SetLayerLinkFlag(std::int32_t layer, bool on);
    int GetIsolatedLayer();
    std::int32_t ClearLayerIsolation();
    bool DeleteLayer(std::int32_t layer, bool confirm);
    bool DeleteLayerByName(const char* name, bool confirm);
    int FillLayerComboBox(Vyk::IListSink& combo, bool skipLayerZero);
    int FillLayerListBox(Vyk::IListWindow& list, bool skipLayerZero);
    int GetLayerNames(CStringArray& names, CDWordArray& indexes, bool skipLayerZero);
    int CountLayerRecords(const char* layerName, int kindCode);
    std::vector<std::int32_t> SelectLayerRecordsInView(const char* layerName, int kindCode);
    int CountPoints(const char* layerName, bool countAll, bool visibleOnly);
    int CountSingleSegmentSets(const char* layerName, bool visibleOnly);
    int CountMultiSegmentSets(const char* layerName, bool visibleOnly);
    int FindSetByName(const char* name, const char* layerName);

    // SET vertices: elements 1 .. count; a negative element is a radius point
    // (the centre of the arc that starts at the element before it).
    int GetSetPointNumber(std::int32_t set, std::int32_t i);
    bool GetSetVertex(std::int32_t set, TMPointRecord& point, std::int32_t i);
    bool PutSetVertex(std::int32_t set, TMPointRecord point, std::int32_t i);
    // i = count gives the segment that ends at the last element.
    bool GetSetSegment(std::int32_t set, TMSegmentRecord& segment, std::int32_t i);
    // One entry per segment; the size counts the SET's real radius points, not
    // a stored counter.
    int GetSetVertexArray(std::int32_t set, std::vector<TMSegmentRecord>& segments);
    bool MoveSetSegment(std::int32_t set, const TMSegmentRecord& segment, std::int32_t i);
    bool PutSetSegment(std::int32_t set, const TMRecordInfo& info, const TMSegmentRecord& segment, std::int32_t i);
    bool InsertSetVertex(std::int32_t set, std::int32_t i, bool radiusPoint);
    bool DeleteSetVertices(std::int32_t set, std::int32_t first, std::int32_t last);
    bool RemoveRadiusPoints(std::int32_t set);
    int RemoveAllRadiusPoints();
    int GetRadiusPointCount(std::int32_t set);
    double GetKpScaleFactor(std::int32_t set);
    bool IsSetClosed(std::int32_t set, bool samePoint);
    bool CloseSet(std::int32_t set);
    bool ReverseSet(std::int32_t set, bool keepKp);
    bool MoveSet(std::int32_t set, double dx, double dy);
    bool MovePoint(std::int32_t record, double dx, double dy);

    // View and plotting. The view state: the world window, the engine's
    // aspect, the viewport in pixels (0: not yet set) and its valid value.
    struct TMViewPort
    {
        double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        double aspect = 1.0;
        std::int32_t width = 0, height = 0;
        std::int32_t valid = 0;
        std::int32_t extra1 = 0, extra2 = 0;
    };
    void RegisterGraphicCallbacks();
    std::int32_t SetPointSymbolSize(int size);
    int GetPointSymbolSize();
    // Draws the view's records on the surface; rect null: its paint rectangle.
    void PlotToDC(Vyk::drawing::DrawingSurface& surface, const RECT* rect, bool keepAspect);
    void PlotToDCScaled(Vyk::drawing::DrawingSurface& surface, const RECT* rect, bool keepAspect, double scale);
    void ZoomView(double factor);
    void PanView(int direction, double fraction);
    void CentreView(double x, double y);
    void SetViewWindow(double x1, double y1, double x2, double y2);
    void PushView() { m_viewStack.push_back(m_view); }
    bool PopView();
    bool IsViewportEmpty() const { return m_view.width == 0 || m_view.height == 0; }
    double GetViewAspect() const;
    void PixelToWorld(double px, double py, double& x, double& y) const;
    void WorldToPixel(double x, double y, int pixel[2]) const;
    const TMViewPort& GetViewPort() const { return m_view; }

    // Terrain models, through the engine's terrain provider (none by
    // default). The linked and failed caches hold the layer arguments as
    // given (also -1) and empty when a project opens.
    bool CheckDtm(std::int32_t layer, std::int32_t* value);
    bool IsDtmLayerValid(std::int32_t layer);
    bool IsDtmLayerLinked(std::int32_t layer) const { return m_dtmLinked.count(layer) != 0; }
    // Shows "Could not link DTM layer %s" on failure.
    bool LinkDtmLayer(std::int32_t layer);
    bool DtmLink(std::int32_t layer, std::int32_t& dtm);
    bool ComputeDtmEdge(std::int32_t layer, std::int32_t value, std::int32_t* result);
    // dtm as DtmLink gives it; z -9.99e29 comes back as 0.
    bool GetDtmElevation(std::int32_t dtm, double x, double y, double& z, std::int32_t* p1, std::int32_t* p2,
                         std::int32_t* p3);
    // Rebuilds the layer "CONT" and generates contours into it.
    bool GenerateContours(std::int32_t layer, double a, double b, double first, double third);
    std::int32_t GetLinkSettings(double& a, double& b);
    void SetLinkExtents(double a, double b, bool keep);
    std::int32_t GetContourValues(double& first, double& third);
    std::int32_t SetContourValues(double first, double third);
    // The three SETs (setrec attributes) of the triangle under (x, y); z the
    // height there. True at once without sets, false unless all three are set.
    bool GetDtmTriangleSets(double x, double y, double& z, std::int32_t layer, std::int32_t* sets);
    // The point's setrec attribute, -1 when it has none or does not exist.
    int GetPointSetRecord(std::int32_t pointNumber);
    // Profiles: the engine draws profile PLINEs for the request's line; their
    // control points become the request's entries and the PLINEs are deleted.
    // A failed profile leaves the entries as they were.
    bool AppendProfileAttributes(std::int32_t record, TMProfileRequest& request, bool clearFirst);
    bool GetQuickProfile(TMProfileRequest& request);
    bool GetQuickProfileSelected(TMProfileRequest& request);
    bool GetQuickProfilePoints(TMProfileRequest& request);
    std::vector<TMProfileRequest> GetQuickProfiles(double x1, double y1, double x2, double y2);
    // True when the polysegment was made, measured and freed; area optional.
    bool GetPolylineArea(std::int32_t record, double a, double b, double* area = nullptr);
    // The current view's grid.
    void GetGridSettings(bool& on, double& a, double& b, double& c, double& d);
    std::int32_t SetGridSettings(bool on, double a, double b, double c, double d);

    // Undo by snapshots: UndoInit keeps at most n; SetUndoCommand records the
    // project before a change; Undo restores the last one recorded and
    // returns whether a further undo is possible (false, and no engine call,
    // with nothing to undo).
    bool UndoInit(int n);
    bool SetUndoCommand();
    bool Undo();

    // Drawing exchange. The export writes the records of the current view;
    // asDxf false asks for DWG, which the engine refuses. "out" becomes
    // "out.dxf" (or "out.dwg"); a name ending ".dxf" stays; a null path
    // writes the project's path with ".dxf" appended. flag is handed to the
    // exchange library as its option. The result message is kept in
    // GetMessage and shown unless quiet.
    bool ExportDwg(bool asDxf, const char* path, bool flag, bool quiet);
    // Into the open project (the import replaces it only when it succeeds).
    bool ImportDwg(bool asDxf, const char* path);
    bool ExportDgn(const char* path, bool quiet);
    // The engine status, -1 when the library threw.
    int ImportDgn(const char* path);
    // Makes the project beside the drawing ("A.DGN" -> "A.pro") and imports
    // it; returns whether the import succeeded.
    bool ImportDgnFile(const char* path);
    // Files above 2,621,440 bytes ask first (OK/Cancel through the drawing
    // prompt, Cancel without one).
    static bool CheckFileSize(const char* path);

    // SET arcs and chainage (kp in kilometres, lengths in metres).
    bool UpdateArcs(std::int32_t set);
    void UpdateSetArcs();
    bool UpdateRadii(std::int32_t set);
    void UpdateAllRadii();
    bool ClearRadii(std::int32_t set);
    int ClearAllRadii();
    int GetKpDirection(std::int32_t set);
    bool ComputeKp(std::int32_t set, double startKp, std::int32_t first, std::int32_t last, bool withHeight);
    bool SetKpRange(std::int32_t set, double startKp, double endKp, std::int32_t first, std::int32_t last,
                    bool withHeight);
    bool ScaleKp(std::int32_t set, double factor);
    bool PutKpValues(std::int32_t set, const double* values, int n, std::int32_t first, std::int32_t last);
    static void GetSegmentLengthAndBearing(const TMSegmentRecord& segment, double& length, double& bearing,
                                           bool withHeight, bool alongArc);
    static double GetSegmentLength(const TMSegmentRecord& segment, bool withHeight, bool alongArc);
    static double GetSegmentBearing(const TMSegmentRecord& segment, bool alongArc);
    static bool IsScaleFactor(double x);
    static double GetScaleRatio(double a, double b);
    // A line across the SET at kp (metres); decimals clamped to 0 .. 15, the
    // name cut to 80 bytes. 0 on failure.
    int CreateLineAtKp(std::int32_t set, double kpMetres, double left, double right, const char* prefix, bool alongLine,
                       double angle, int decimals);

    // SET records and the repair of their points.
    int NewSetRecord(const double* x, const double* y, const double* z, int count, const char* name, std::int32_t layer,
                     std::int32_t colour);
    int NewSetRecordFromPoints(const double* xyz, int count, const char* name, std::int32_t layer, std::int32_t colour);
    int AddPointsToSet(std::int32_t set, const double* x, const double* y, const double* z, int count);
    int NewTwoPointSet(TMRecordInfo& info, const TMSegmentRecord& segment);
    int AppendVertexToSet(std::int32_t set, const TMRecordInfo& info, TMSegmentRecord& segment);
    bool NewSetFromPointNumbers(const std::int32_t* numbers, int count, const char* name, std::int32_t layer);
    bool NewSetWithPoints(const double* x, const double* y, const double* z, int count, std::int32_t layer);
    bool NewNamedSetWithPoints(const double* x, const double* y, const double* z, int count, const char* name,
                               std::int32_t layer);
    bool ConvertPlineToSet(std::int32_t pline, std::int32_t value, bool toConvertedLayer, std::int32_t* set);
    void CleanUpSetPoints();

    // Copies and clean-up of whole SETs. Copy names are cut to 80 bytes.
    int CopyRecord(std::int32_t record, double offset, const char* prefix, std::int32_t first, std::int32_t last);
    bool RemoveSmallSections(std::int32_t record, double minimum, std::int32_t first, std::int32_t last);

    // Summaries and listings by search kind (0 points, 1 lines, 2 routes, -1
    // every SET, -3 closed SETs).
    bool GetRecordSummary(std::int32_t record, TMRecordSummary& summary);
    int CollectRecordNames(CStringArray& names, CDWordArray& records, int kind, bool includeUnnamed);
    int FillComboBox(Vyk::IListWindow& combo, int kind, bool includeUnnamed);
    int FillListBox(Vyk::IListWindow& list, int kind, bool includeUnnamed);
    int FillListCtrl(Vyk::IListControlSink& control, int kind, bool withLayerColumn, bool includeUnnamed);

    const TMViewWindow& GetViewWindow() const { return m_viewWindow; }

    std::int32_t GetLastStatus() const { return m_lastStatus; }
    std::int32_t GetLockStatus() const { return m_lockStatus; }
    const CString& GetMessage() const { return m_message; }
    // The engine context, for the operations of the other record kinds.
    Vyk::drawing_engine::Context& Engine() { return *m_engine; }

private:
    void Open(const char* path, bool loadAttributeDefinitions, bool showMessages, bool createSurveyLinesLayer);
    // DXF, DWG and DGN paths: true when the path is one (the import sets the status).
    bool OpenExchangeFile();
    void ShowMessage(const CString& text);
    std::int32_t Keep(std::int32_t status) { return m_lastStatus = status; }
    std::string SystemPath() const;
    // Writes text when it is not empty or when the record already holds the
    // attribute (an empty text then clears it); 0 when nothing is written.
    std::int32_t Layer(std::int32_t layer) const { return layer < 0 ? m_currentLayer : layer; }
    // Selects the SETs of a layer (all SETs without a name); false when the
    // layer is invisible and visibleOnly is set.
    bool SelectSets(const char* layerName, bool visibleOnly);
    int CountSetsBySegments(const char* layerName, bool visibleOnly, bool single);
    // Selected records in order, from the engine's selection.
    std::vector<std::int32_t> SelectedRecords();
    // Segment count of a read record: SET count - radius points - 1, PLINE count - 1, else 0.
    std::int32_t SegmentsOf(const TMRecordInfo& info);
    // Whether a record belongs to a search kind (closed: whether -3 matches).
    bool MatchesKind(std::int32_t record, int kind, TMRecordInfo& info);
    CString DisplayName(const TMRecordInfo& info, bool includeUnnamed);
    // Every SET in record order, from the engine's sorted selection.
    std::vector<std::int32_t> AllSets();
    void StoreRadiusPointCount(std::int32_t set, std::int32_t count);
    void ShowCorruptedSet(std::int32_t set, std::int32_t i, std::int32_t count);
    std::int32_t PutTextAttribute(AttributeSetIndex set, const char* name, std::int32_t record, const char* text);

    std::int32_t m_lastStatus = 0;
    CString m_projectPath;
    CString m_message;
    bool m_attributesLoaded = false;
    std::int32_t m_setIndexes[kSetCount] = {-1, -1, -1, -1, -1, -1};
    std::unique_ptr<Vyk::drawing_engine::Context> m_engine;
    std::int32_t m_lockStatus = 0;
    std::int32_t m_viewIndex = 0;
    std::int32_t m_currentLayer = 0;
    std::set<std::int32_t> m_dtmLinkedLayers;
    std::set<std::int32_t> m_layersWithoutDtm;
    std::set<std::int32_t> m_dtmLinked;
    std::set<std::int32_t> m_dtmFailed;
    std::int32_t m_newLayerValues[2] = {14, 14};
    TMViewWindow m_viewWindow{};
    TMViewPort m_view{};
    std::vector<TMViewPort> m_viewStack;
};
