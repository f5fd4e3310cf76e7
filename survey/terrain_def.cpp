/*
 * Names terrain types, archives a CTerrainDef under schema 1 and packs its layer pair into one
 * 32-bit value; loading must read the fields in exactly the order storing wrote them.
 */
#include "survey/terrain_def.h"

#include "core/class_schema_error.h"

#include <cstdint>

CString GetTerrainTypeName(int type)
{
    switch (type) {
    case CTerrainDef::TYPE_NOT_USED: return "<not used>";
    case CTerrainDef::TYPE_MANUAL: return "Manual Height";
    case CTerrainDef::TYPE_GRID: return "Grid";
    case CTerrainDef::TYPE_MAPPING: return "Zelvo Mapping";
    case CTerrainDef::TYPE_DESIGN_MODEL: return "Design Model";
    default: return "unknown type";
    }
}

void CTerrainDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << std::int32_t{1} << std::int32_t{m_nType} << m_strFileName << m_strDescription
           << std::int32_t{m_nLayerId} << std::int32_t{m_nLayerProperty} << m_dManual;
        return;
    }
    // Comes before the first read, so a failure at the schema cannot leave the previous terrain's
    // values behind.
    Clear();
    std::int32_t schema = 0;
    ar >> schema;
    if (schema != 1) ThrowClassSchemaError(ar, "CTerrainDef");
    ar >> m_nType >> m_strFileName >> m_strDescription >> m_nLayerId >> m_nLayerProperty >> m_dManual;
}

unsigned CTerrainDef::GetLayer() const
{
    // Property 2 with ID 5 gives 0x00020005. The ID must lie in 0 to 65535, as a larger one would
    // carry into the property half.
    return (static_cast<unsigned>(m_nLayerProperty) << 16) + static_cast<unsigned>(m_nLayerId);
}

void CTerrainDef::SetLayer(unsigned packed)
{
    m_nLayerId = static_cast<int>(packed & 0xFFFFu);
    m_nLayerProperty = static_cast<int>(packed >> 16);
}

bool CTerrainDef::IsModel() const
{
    return m_nType == TYPE_GRID || m_nType == TYPE_MAPPING || m_nType == TYPE_DESIGN_MODEL;
}
