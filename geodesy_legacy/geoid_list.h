#pragma once
// The height models that can be chosen, as one vector of geoid models and one
// of level models, filled from the current height-model source and filtered;
// a walk over the ids serves the selection lists. With source 1 the built-in
// records 0, 1 and 900 (geoid) and 1000 and 1900 (level) frame the library's
// models; with source 0 the list holds what "GEOIDMODELS.xml" holds.
//
// GEOIDMODELS.xml: root "GEOIDMODELS" ("version", "date"); "GeoidModel"
// elements, the comment "<!-- GEOID_LINES = 900 ...", "LevelModel" elements,
// the comment "<!-- LEVEL_LINES = 1900 ...". A model element carries "id" and
// "status" and its fields as child elements in a fixed order; a reader finds
// a child only after the one it found last. New user models go directly
// before the comment of their kind.
#include "geodesy_legacy/geoid_info.h"
#include "platform/mfc/cobject.h"

#include <cstddef>
#include <vector>

class CGeoidList : public CObject
{
public:
    static constexpr const char* kFileName = "GEOIDMODELS.xml";

    // kind: 0 geoid models, 1 level models, 2 both (the walk); firstId skips
    // the first records of the walk; selectedId >= 0 keeps only that non-fixed
    // geoid model; onlyUsable drops models that are not usable. Never throws
    // but std::bad_alloc.
    CGeoidList(int kind, int firstId, int selectedId, int onlyUsable);
    ~CGeoidList() override = default;
    CGeoidList(const CGeoidList&) = delete;
    CGeoidList& operator=(const CGeoidList&) = delete;

    // The walk: the first id, then the next ones; -1 at the end. In a walk of
    // both kinds the first level record is stepped over.
    int GetFirstId();
    int GetNextId();
    // The first record of the id's kind with that id is usable; false when none.
    bool IsUsable(int id);
    void Clear();
    // False when the file cannot be read, does not parse or has no root.
    bool LoadFromXml();
    bool LoadFromGeodesyLibrary();
    // Loads again from the current source, without clearing or filtering.
    bool Reload();
    void Filter();

    int Kind = 2;
    int FirstId = 0;
    int SelectedId = -1;
    int OnlyUsable = 0;
    std::vector<CGeoidInfo> GeoidModels;
    std::vector<CGeoidInfo> LevelModels;
    std::size_t GeoidCursor = 0;
    std::size_t LevelCursor = 0;
};

// Source 1: the library holds a geoid model; source 0: the file exists.
bool IsHeightModelSourceAvailable();
// The text of the file found in the geoid folders, its lines joined without
// their line ends; false when it cannot be opened or read (a read error is
// logged with a message box where boxes are on).
bool ReadGeoidModelsText(CString& text);
// XML text escapes for model texts (&, <, >, ", ').
CString EscapeGeoidXmlText(const CString& text);
