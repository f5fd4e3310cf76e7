#pragma once
// Where the older library finds its geoid, height model and shift grid
// files: the shared data folders 27, 23, 25 and 22 (the current folder) in
// this order, below a sub-folder ("Geoid", "Shift" or "NadCon"), and for
// height models also the geoid folder of the current project. Candidates are
// ANSI texts "<folder>\<sub-folder>\<name>" (the tried-paths texts show them
// so); they reach the file system through win::ToSystemPath, and a file
// "exists" when the file system reports any kind of entry for it. No search
// fails loudly: a file found nowhere gives the bare name or an empty text,
// and the tried-paths text (one candidate and "\n" per line) tells where it looked.
#include "platform/mfc/cstring.h"

class CProjectSettings;

// The part after the last "\" or "/" (the whole text without one); with
// stripExtension, without its last "." and what follows, when it has one.
CString FileTitleFromPath(const CString& path, bool stripExtension);
// The file name of the path (the folder dropped) with its extension replaced:
// ".gtx" and "gtx" give the same; an empty extension keeps the file's own.
CString ReplaceFileExtension(const CString& path, const CString& extension);

// The full path of the first data folder holding <sub>\<name> (sub "Geoid"
// when empty, its "\" removed); else the bare name. Names ending in "dll" or
// "DLL" come back bare unsearched. The name is searched without its folder.
CString FindGeoidFileInDataFolders(const CString& fileName, CString& triedPaths, const CString& subFolder);
CString FindGeoidFile(const CString& fileName, const CString& subFolder);
// The data folders' "Geoid" folders, then the current folder, then (with
// project settings) the project's secondary root and project folder below
// "Geoid"; empty when found nowhere.
CString FindModelFileWithProject(const CString& fileName, CString& triedPaths, const CProjectSettings* project);
CString FindGeoidFileInProject(const CString& fileName, const CProjectSettings* project);
// As FindGeoidFileInDataFolders below ShiftSubFolderForFile (or sub).
CString FindShiftFile(const CString& fileName, const CString& subFolder);
// A full path of an existing file, or empty. The project is not used.
CString FindShiftFileOrEmpty(const CString& fileName, const CProjectSettings* project);
// "NadCon" for extensions "las" and "los" (any case), else "Shift".
CString ShiftSubFolderForFile(const CString& fileName);
// The registry values "ProjectGeoidFileExt" (default "zkfvom") and
// "ProjectShiftFileExt" (default "zkfhom") of product 2, component 1.
CString GetProjectGeoidFileExt();
CString GetProjectShiftFileExt();
CString GeoidFolderName();
// A list file of the library ("SPHEROID.DAT", "SHIFTS.DAT"): the bare name
// when the current folder holds it, else the file in data folder 23, else the
// copy the build puts beside the program; the data folder 23 path when none
// exists.
CString FindGeodeticListFile(const char* fileName);
// Whether the file system reports an entry for the ANSI path.
bool GeoFileExists(const CString& path);
