#pragma once
// CTMProjectFile: one drawing project held by its own engine context (see
// cad/engine/drawing_engine.h). Every engine call leaves its status in the
// last status (0 = success); a Boolean result means that status is 0 unless a
// method says otherwise. Messages are shown only when the caller asks for
// them, and for a missing attribute-definition file (drawing_messages.h).
//
// The project path keeps the older code's text form (ANSI, "\" or "/") and is
// held whole; files are reached through win::ToSystemPath.
#include "cad/drawing/tm_attributes.h"
#include "cad/engine/drawing_engine.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <memory>
#include <set>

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
    std::int32_t m_newLayerValues[2] = {14, 14};
};
