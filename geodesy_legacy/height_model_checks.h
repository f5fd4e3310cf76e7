#pragma once
// Height models by id: whether the geoid and level models of a system exist
// and their files are found (with the text that says what is missing), the
// resolution of project model files, combined accuracies, the packed id pair
// with optional checks, and the selection lists of models and model files.
// Nothing throws; every problem is a bit of the result:
//   0x4   a height model is in use (block and packed forms only)
//   0x40  the geoid model id was not found, or the model is disabled
//   0x80  the level model id was not found, or the model is disabled
//   0x400 a model file is missing (a geoid file, for the resolvers)
//   0x800 the level model file is missing or not defined (resolvers)
// With a report, the message text names the disabled models and the missing
// files; a report of exactly 1 also logs it as a warning (a box where boxes
// are on); 2 or more builds the text without logging it.
// A null project means the current project, where one is searched.
#include "core/list_sink.h"
#include "platform/mfc/cstring.h"

#include <vector>

class CProjectSettings;

inline constexpr int kHeightModelInUse = 0x4;
inline constexpr int kGeoidModelNotFound = 0x40;
inline constexpr int kLevelModelNotFound = 0x80;
inline constexpr int kHeightModelFileMissing = 0x400;
inline constexpr int kLevelModelFileMissing = 0x800;

// The ids and file names of a 576-byte height model block of a geodetic
// setup (geoid id at 8, its file at 12, level id at 280, its file at 284;
// files are zero-terminated within their 268 bytes).
struct sHeightModelRefs
{
    int GeoidId = 0;
    CString GeoidFile;
    int LevelId = 1000;
    CString LevelFile;
};
sHeightModelRefs ReadHeightModelRefs(const void* block);

int CheckHeightModels(int geoidId, int levelId, CString geoidFile, CString levelFile, const CProjectSettings* project,
                      CString& message, int report);
int CheckHeightModelsInUse(int geoidId, int levelId, const CString& geoidFile, const CString& levelFile,
                           const CProjectSettings* project, int report);
int CheckHeightModelBlock(const void* block, const CProjectSettings* project, int report);
int CheckPackedHeightModels(int packed, const CProjectSettings* project, int report);
int CheckPackedHeightModelsQuiet(int packed, const CProjectSettings* project, int report);
int CheckBlockHeightModelsQuiet(const void* block, const CProjectSettings* project, int report);
int CheckPackedHeightModelsText(int packed, const CProjectSettings* project, CString& message, int report);
int CheckBlockHeightModelsText(const void* block, const CProjectSettings* project, CString& message, int report);
// 0, 0x40 (not found or disabled) or 0x400; the file comes back resolved.
int CheckHeightModel(int id, CString& file, const CProjectSettings* project, int report);
int CheckHeightModelQuiet(int id, const CProjectSettings* project, int report);
// 0 or 0x400; the file comes back found in the project, or as given.
int ResolveProjectModelFile(int id, CString& file, const CProjectSettings* project, int report);
// 1 when both files are empty; else the bits 0x400 and 0x800.
int ResolveProjectModelFiles(int geoidId, int levelId, CString& geoidFile, CString& levelFile,
                             const CProjectSettings* project, int report);
// Geodetic message 43003 for the name and the folder where such a file belongs.
CString MissingGeoidFileText(const CString& fileName);

// The packed pair (level << 16 | geoid); with check, false when a model fails
// CheckHeightModelQuiet.
bool UnpackHeightModelIds(int packed, int& geoidId, int& levelId, bool check);
bool PackHeightModelIdsChecked(int& packed, int geoidId, int levelId, bool check);
bool GeoidIdFromPackedChecked(int packed, int& geoidId, bool check);
bool LevelIdFromPackedChecked(int packed, int& levelId, bool check);
bool SetGeoidIdInPacked(int& packed, int geoidId, bool check);
bool SetLevelIdInPacked(int& packed, int levelId, bool check);

// Metres.
double HeightModelStDev(int id);
double CombinedHeightModelStDev(int geoidId, int levelId);
double CombinedHeightModelStDevPacked(int packed);

// DatumName (long) or ShortName of the model's record.
CString HeightModelText(int id, bool longText);
// The text up to and including its first " - ", then the file's name.
CString HeightModelTextWithFile(int id, const CString& file, bool longText);

// Selection lists: each empties the list first and returns whether it holds
// an item; item data are model ids; an empty result is one item with data -1
// and a "none available" text. A null list gives false.
bool FillHeightModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText);
bool FillGeoidModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText);
bool FillLevelModelCombo(Vyk::IListSink* box, int firstId, int selectedId, int onlyUsable, bool longText);
bool FillHeightModelComboForFileOption(Vyk::IListSink* box, int fileOption, int selectedId, int onlyUsable,
                                       bool longText);
bool FillHeightModelCombosPacked(Vyk::IListSink* box, int packedFirst, int packedSelected, int onlyUsable,
                                 bool longText);
bool FillEllipsoidHeightCombo(Vyk::IListSink* box, bool longText);
bool FillNoLevelCorrectionCombo(Vyk::IListSink* box, bool longText);
// The files "*.<ext>" of the folder (the current one when empty), extension by
// extension, each in name order; texts are full paths or names, data 1, 2, ...
// The process's current folder is never changed.
bool FillHeightModelFileCombo(Vyk::IListSink* box, const CString& folder, const std::vector<CString>& extensions,
                              bool fullPath);
