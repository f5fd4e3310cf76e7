/*
 * Moves the session to and from a key/value store. Import resets the session, reads options and
 * sub-settings, loads the line files, and only then restores what refers to loaded lines:
 * selection, reversed state and main lines. Both directions share key texts and entry sizes, so a
 * change on one side needs the same change on the other. Lists are stored as a count plus numbered
 * entries, and an entry that is absent ends the list or is skipped without failing the import.
 */
#include "survey/session.h"

#include "core/file_functions.h"

#include <algorithm>
#include <climits>

namespace {

// The padding made by the format is part of the key: "MRU%02d" with 7 gives "MRU07", and "Sel %3d"
// pads with spaces. Another width would miss entries already stored.
CString Key(const char* format, int i)
{
    CString key;
    key.Format(format, i);
    return key;
}

CString TerrainKey(int i, const char* field)
{
    CString key;
    key.Format("Terrain %2d - %s", i, field);
    return key;
}

int ReadCount(ISettingsProvider& provider, const char* name)
{
    int n = 0;
    provider.ReadInt(name, n);
    return n;
}

// Reads the entries 0, 1, ... of a list whose length is stored beside it.
// The stored count is not trusted: the list ends at `limit` or at the first
// entry the store does not hold (writers store entries without gaps), so a
// damaged count never runs longer than the store is large.
template <class ReadEntry>
void ReadStoredList(ISettingsProvider& provider, const char* countName, int limit, ReadEntry readEntry)
{
    // A negative count needs no check of its own, as the loop then makes no pass; a stored 5000
    // with limit 10 gives 10.
    const int n = std::min(ReadCount(provider, countName), limit);
    for (int i = 0; i < n && readEntry(i); ++i)
    {
    }
}

// Touches one bit and leaves the others alone: 16 with bit 32 on becomes 48, and with it off again
// 16.
void SetOption(int& options, int bit, bool on)
{
    options = on ? (options | bit) : (options & ~bit);
}

// A terrain file that has gone may live on as a grid of the same name.
void FindMovedTerrainFile(CTerrainDef& terrain)
{
    if (FindFileInFolder(terrain.m_strFileName))
        return;
    // The order of the extensions decides when both grids exist. For depth.xyz on layer 2, a
    // depth.statgrid gives that name and layer 3; if neither grid is found, name and layer stay as
    // they were.
    const CString base = RemoveExtension(terrain.m_strFileName);
    for (const char* extension : {".statgrid", ".dyngrid"})
    {
        if (FindFileInFolder(base + extension))
        {
            terrain.m_strFileName = base + extension;
            terrain.m_nLayerId += 1;
            return;
        }
    }
}

}  // namespace

int CSession::ImportSettings(ISettingsProvider& provider)
{
    Reset();
    int version = 0;
    if (!provider.ReadIntDefault("Version", version, 0))
        return 0;
    m_nOptions &= ~OPTION_WATER_COLUMN;
    bool on = true;
    provider.ReadBoolDefault("StoreFlsRawData", on, true);
    SetOption(m_nOptions, OPTION_FLS_RAW, on);
    provider.ReadBoolDefault("StoreSssRawData", on, true);
    SetOption(m_nOptions, OPTION_SSS_RAW, on);
    provider.ReadInt("SequenceNr", m_nSequenceNr);
    provider.ReadInt("UniqueCounter", m_nUniqueCounter);
    provider.ReadCStringDefault("UserFormat", m_strUserFormat, "#V");

    m_AutoSurvey.LoadSettings(provider);
    // Cleared after LoadSettings, so that nothing it read for these two takes effect.
    m_AutoSurvey.StartRecording = 0;
    m_AutoSurvey.StopRecording = 0;
    m_FixDef.LoadSettings(provider);
    m_ClosureDef.LoadSettings(provider);
    m_ReplayDef.LoadSettings(provider);

    ReadStoredList(provider, "ProjectFilesCount", INT_MAX, [&](int i) {
        CString path;
        if (!provider.ReadCString(Key("sProjectFile %2d", i), path))
            return false;
        // Loaded unselected, because the selection comes from the stored records below. A file
        // that is not found adds no lines, but only an absent key ends the list.
        LoadLineFile(path, 0, 0);
        return true;
    });
    ReadStoredList(provider, "SelectedCount", INT_MAX, [&](int i) {
        std::uint8_t bytes[kPrioritySize];
        if (!provider.ReadBinary(Key("Sel %3d", i), bytes, kPrioritySize))
            return false;
        PRIORITY record = NewPriority();
        PriorityFromBytes(bytes, record);
        m_Selection.Add(record);
        return true;
    });
    // The stored indexes date from the exporting session and need not fit the lines loaded now, so
    // the selection is updated before a line is looked up through a record.
    UpdateSelection();
    for (int r = 0; r < GetSelectionCount(); ++r)
    {
        int reversed = 0;
        provider.ReadInt(Key("Rev %3d", r), reversed);
        // The lines come fresh from their files, so the reversal has to be applied again; a record
        // without a line is passed over.
        if (CSurveyLine* line = LineOfRecord(r); line != nullptr && reversed != 0)
            line->Reverse(false);
    }
    // Read after the line files, because loading a file takes its path off the MRU list and could
    // remove entries just restored.
    ReadStoredList(provider, "MRUCount", kMruLimit, [&](int i) {
        CString path;
        if (!provider.ReadCString(Key("MRU%02d", i), path))
            return false;
        m_MruFiles.Add(path);
        return true;
    });
    provider.ReadIntDefault("MaxWingLineOffset", m_nMaxWingLineOffset, 100);
    if (version > 3)
    {
        const int n = std::min(ReadCount(provider, "MainLinesCount"), kMainLineSlots);
        for (int i = 0; i < n; ++i)
        {
            std::uint8_t bytes[kMainLineDescriptorSize];
            // The index is the slot number here, so an absent entry is skipped and the later ones
            // keep their slots; ending or closing up the list would move them.
            if (!provider.ReadBinary(Key("MainLine %2d", i), bytes, kMainLineDescriptorSize))
                continue;
            sAddMainLine descriptor = NewMainLineDescriptor();
            DescriptorFromBytes(bytes, descriptor);
            SetMainLineDescriptor(i, descriptor);
        }
        UpdateCurrentLine();
    }
    ImportTerrains(provider);
    provider.ReadIntDefault("PredefinedStorageName", m_nPredefinedStorageName, 3);
    return 1;
}

// "Type" decides whether a slot is present: without it the slot is left alone and the next one is
// tried. The other fields have defaults.
void CSession::ImportTerrains(ISettingsProvider& provider)
{
    const int n = std::min(ReadCount(provider, "AdditionalTerrainCount"), kTerrainSlots);
    for (int i = 0; i < n; ++i)
    {
        CTerrainDef terrain;
        if (!provider.ReadIntDefault(TerrainKey(i, "Type"), terrain.m_nType, 0))
            continue;
        provider.ReadCStringDefault(TerrainKey(i, "FileName"), terrain.m_strFileName, "");
        provider.ReadCStringDefault(TerrainKey(i, "Description"), terrain.m_strDescription, "");
        provider.ReadIntDefault(TerrainKey(i, "Layer ID"), terrain.m_nLayerId, 0);
        provider.ReadIntDefault(TerrainKey(i, "Layer Property"), terrain.m_nLayerProperty, 0);
        provider.ReadDoubleDefault(TerrainKey(i, "Manual"), terrain.m_dManual, 0.0);
        // Done before SetTerrain, so that the slot receives the corrected name and layer.
        FindMovedTerrainFile(terrain);
        SetTerrain(i, terrain);
    }
}

// Nothing here deletes entries left by a longer earlier list; the counts keep the import from
// reading them. "Version" must be written, as the import gives up without it.
void CSession::ExportSettings(ISettingsProvider& provider)
{
    provider.WriteInt("Version", kSchema);
    provider.WriteBool("StoreWaterColumnData", (m_nOptions & OPTION_WATER_COLUMN) != 0);
    provider.WriteBool("StoreFlsRawData", (m_nOptions & OPTION_FLS_RAW) != 0);
    provider.WriteBool("StoreSssRawData", (m_nOptions & OPTION_SSS_RAW) != 0);
    provider.WriteInt("SequenceNr", m_nSequenceNr);
    provider.WriteInt("UniqueCounter", m_nUniqueCounter);
    provider.WriteCString("UserFormat", m_strUserFormat);
    m_AutoSurvey.SaveSettings(provider);
    m_FixDef.SaveSettings(provider);
    m_ClosureDef.SaveSettings(provider);
    m_ReplayDef.SaveSettings(provider);

    CStringArray files;
    // GetLineFiles fills the array and returns the count in one call, so the loop below writes as
    // many entries as announced.
    provider.WriteInt("ProjectFilesCount", GetLineFiles(&files));
    for (int i = 0; i < files.GetSize(); ++i)
        provider.WriteCString(Key("sProjectFile %2d", i), files[i]);
    provider.WriteInt("SelectedCount", GetSelectionCount());
    for (int r = 0; r < GetSelectionCount(); ++r)
    {
        std::uint8_t bytes[kPrioritySize];
        PriorityToBytes(m_Selection[r], bytes);
        provider.WriteBinary(Key("Sel %3d", r), bytes, kPrioritySize);
        const CSurveyLine* line = LineOfRecord(r);
        // The record's 264 bytes have no field for the direction, so it goes beside them under the
        // same number; a record without a line stores false.
        provider.WriteBool(Key("Rev %3d", r), line != nullptr && (line->flags & CSurveyLine::FLAG_REVERSED) != 0);
    }
    provider.WriteInt("MRUCount", static_cast<int>(m_MruFiles.GetSize()));
    for (int i = 0; i < m_MruFiles.GetSize(); ++i)
        provider.WriteCString(Key("MRU%02d", i), m_MruFiles[i]);
    provider.WriteInt("MaxWingLineOffset", m_nMaxWingLineOffset);
    provider.WriteInt("MainLinesCount", static_cast<int>(m_AddMainLines.GetSize()));
    for (int i = 0; i < m_AddMainLines.GetSize(); ++i)
    {
        std::uint8_t bytes[kMainLineDescriptorSize];
        DescriptorToBytes(m_AddMainLines[i], bytes);
        provider.WriteBinary(Key("MainLine %2d", i), bytes, kMainLineDescriptorSize);
    }
    provider.WriteInt("AdditionalTerrainCount", static_cast<int>(m_Terrains.GetSize()));
    for (int i = 0; i < m_Terrains.GetSize(); ++i)
    {
        const CTerrainDef& terrain = m_Terrains[i];
        provider.WriteInt(TerrainKey(i, "Type"), terrain.m_nType);
        provider.WriteCString(TerrainKey(i, "FileName"), terrain.m_strFileName);
        provider.WriteCString(TerrainKey(i, "Description"), terrain.m_strDescription);
        provider.WriteInt(TerrainKey(i, "Layer ID"), terrain.m_nLayerId);
        provider.WriteInt(TerrainKey(i, "Layer Property"), terrain.m_nLayerProperty);
        provider.WriteDouble(TerrainKey(i, "Manual"), terrain.m_dManual);
    }
    provider.WriteInt("PredefinedStorageName", m_nPredefinedStorageName);
}

// Splits one naming choice into two switches: 0 and 3 set LineDbName alone, 1 sets both, 2 sets
// PrefixDbName alone, and other values set neither.
void CSession::ExportStorageNaming(ISettingsProvider& provider) const
{
    int lineDbName = 0;
    int prefixDbName = 0;
    switch (m_nPredefinedStorageName)
    {
    case 0:
    case 3:
        lineDbName = 1;
        break;
    case 1:
        lineDbName = 1;
        prefixDbName = 1;
        break;
    case 2:
        prefixDbName = 1;
        break;
    default:
        break;
    }
    provider.WriteInt("LineDbName", lineDbName);
    provider.WriteInt("PrefixDbName", prefixDbName);
    provider.WriteInt("SequenceNr", m_nSequenceNr);
    provider.WriteInt("UniqueCounter", m_nUniqueCounter);
}

int CSession::FillAutoSurveyTypes(Vyk::IListSink& combo)
{
    combo.ResetContent();
    CAutoSurvey names;
    // The type is attached as item data at the index AddString returns, so it can be read back
    // even if the list orders its texts differently.
    for (int type = 0; type <= 5; ++type)
        combo.SetItemData(combo.AddString(names.GetTypeName(type)), static_cast<std::uintptr_t>(type));
    return combo.GetCount();
}
