#pragma once
// CTerrainDef: one of a session's additional terrains (a manual height, a
// grid, a mapping file or a design model) with its layer and MFC archive.
#include "platform/mfc/carchive.h"
#include "platform/mfc/cstring.h"

// "<not used>", "Manual Height", "Grid", "Zelvo Mapping", "Design Model", else "unknown type".
CString GetTerrainTypeName(int type);

class CTerrainDef {
public:
    enum eType : int {
        TYPE_NOT_USED = 0,
        TYPE_MANUAL = 1,
        TYPE_GRID = 2,
        TYPE_MAPPING = 3,
        TYPE_DESIGN_MODEL = 4,
    };

    CTerrainDef() = default;
    void Clear() { *this = CTerrainDef(); }
    // Throws CArchiveException* (bad schema) for a schema other than 1, left cleared.
    void Serialize(CArchive& ar);

    // Layer property in the high 16 bits, layer ID in the low 16 bits.
    unsigned GetLayer() const;
    void SetLayer(unsigned packed);
    bool IsModel() const;
    static CString GetTypeName(int type) { return GetTerrainTypeName(type); }

    bool operator==(const CTerrainDef&) const = default;

    CString m_strFileName;
    CString m_strDescription;
    int m_nLayerId = 0;
    int m_nLayerProperty = 0;
    int m_nType = TYPE_NOT_USED;
    double m_dManual = 0.0;
};
