/*
 * Turns message numbers and shift type numbers into texts, counts and yes/no answers, and ties the
 * start, refresh and stop of geo2 to one ownership flag. The lookups read constant tables or
 * switches and share no state. The life-cycle functions share the flag: it becomes true only after
 * a start made here and false again after the matching shutdown, so a geo2 that was already
 * running is neither started twice nor shut down from here. The model-list tests go through geo2's
 * instance and leave the flag alone.
 */
#include "geodesy_legacy/geodetic_messages.h"

#include "geo2/catalogue/geo2_initializer.h"

#include <atomic>

namespace {

// Set by the start-up functions below, read by the stop and refresh ones.
std::atomic<bool> g_startedGeodesyLibrary{false};

// The position is the id: entry i answers to 43000 + i, so "No Survey Datum defined" at index 20
// is 43020. An entry put in the middle renumbers those after it. The count and order of the "%s"
// fields must match what callers pass to Format.
const char* const kMessages[] = {
    "Please verify that Dorvish is using the correct geodetic datums and that the required geodetic files are "
    "found.\n\nFailure to do so may result in incorrect survey positioning.",
    "Please verify that Dorvish is using the correct vertical datums and that the required geoid model files are "
    "found.\n\nFailure to do so may result in incorrect survey positioning.",
    "Setup file %s was not found in the Zelvo search paths.",
    "Geoid file %s was not found in the Zelvo search paths. Download and place it in the following folder:\n%s",
    "Shift file %s was not found in the Zelvo search paths.",
    "%s Files %s and %s were not found in the Zelvo search paths.",
    "Geoid Model %s could not be found in the %s in the Zelvo search paths.\n\n[%s]\n",
    "Level Model %s could not be found in the %s in the Zelvo search paths.\n\n[%s]\n",
    "Survey Datum will be used for Chart Datum or Water Level Reference Model.",
    "Geoid Model will be used for Chart Datum or Water Level Reference Model.",
    "No height model files available",
    "No height datum model available",
    "No geoid height model available",
    "No height level model available",
    "Vertical model file not defined",
    "Vertical model file not linked",
    "Absolute geoid model file not defined",
    "Relative level model file not defined",
    "Vertical models do not use ZurarUdadi project files (*.pro) anymore.",
    "Create a new ZKF model file or convert old model file to *.zkfvom file.",
    "No Survey Datum defined",
    "No Survey Datum ellipsoid available",
    "Invalid map projection defined",
    "Invalid geoid model defined",
    "Invalid shift model defined",
    "No Chart Datum defined",
    "Chart Datum selection requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or GRS80 "
    "datum and Survey Datum.",
    "Water Level Reference Model requires WGS84 datum or GRS80 datum and datum transformation between WGS84 or "
    "GRS80 datum and Survey Datum.",
    "GNSS system requires WGS84 datum and datum transformation between WGS84 datum and Survey Datum.",
    "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s",
};
constexpr int kFirstMessage = 43000;
constexpr int kMessageCount = static_cast<int>(sizeof(kMessages) / sizeof(kMessages[0]));
// Also catches a lost comma, which would join two neighbouring texts into one entry and shift the
// later ids down.
static_assert(kMessageCount == 30);

} // namespace

CString GetGeodeticMessage(int id)
{
    // The range is tested before the subtraction is used as an index: 43029 reads entry 29, the
    // last one, while 43030 gives the empty string.
    if (id < kFirstMessage || id >= kFirstMessage + kMessageCount)
        return CString();
    return CString(kMessages[id - kFirstMessage]);
}

CString GetShiftTypeName(int shiftType)
{
    // Several types share a name, so the type cannot be recovered from the text: 0 and its
    // time-dependent counterpart 20 give the same one, as do 10 and 30.
    switch (shiftType) {
    case 0:
    case 20: return "7-Parameter";
    case 1: return "North Sea";
    case 2: return "NADCON";
    case 3: return "HARN";
    case 4:
    case 5:
    case 8:
    case 9:
    case 19: return "RDNAPTRANS";
    case 6: return "OSTN02";
    case 7: return "OSI/OSNI";
    case 10:
    case 30: return "10-Parameter";
    case 11: return "Molodensky";
    case 12: return "NTv2 Shift";
    case 13:
    case 15: return "Grid Shift";
    case 14: return "GR3D Shift";
    case 16: return "OSTN15";
    case 8900: return "Meridian";
    default: return CString();
    }
}

int GetShiftParameterCount(int shiftType)
{
    // Types of one name can differ here: 4, 5 and 8 have 10 parameters, while 9 and 19 fall to the
    // default of 7. An unknown type also gets 7, so the result does not show that a type exists.
    switch (shiftType) {
    case 2:
    case 3:
    case 12:
    case 13:
    case 14:
    case 15: return 0;
    case 4:
    case 5:
    case 8:
    case 10:
    case 30: return 10;
    case 11: return 3;
    case 8900: return 1;
    default: return 7;
    }
}

bool IsDatumOptionShiftType(int shiftType)
{
    return shiftType == 3 || shiftType == 8900;
}

bool IsTransformationShiftType(int shiftType)
{
    // The gaps at 3, 15 and 8900 are deliberate partners of the other tests: each type that has a
    // name is either a transformation, a datum option or the projection grid, and not two of
    // these.
    return shiftType == 0 || shiftType == 1 || shiftType == 2 || (shiftType >= 4 && shiftType <= 14) ||
           shiftType == 16 || shiftType == 19 || shiftType == 20 || shiftType == 30;
}

bool IsProjectionGridShiftType(int shiftType)
{
    return shiftType == 15;
}

bool IsPrimeMeridianShiftType(int shiftType)
{
    return shiftType == 8900;
}

bool IsTimeDependentShiftType(int shiftType)
{
    return shiftType == 20 || shiftType == 30;
}

bool IsGreenwichMeridianOption(int shiftType, int id)
{
    return shiftType == 8900 && id == 8901;
}

void StartGeodesyLibrary(int options)
{
    // When geo2 already runs, the options are ignored and the flag keeps its value, so a library
    // started elsewhere stays foreign.
    if (g_startedGeodesyLibrary || Vyk::geo2::is_initialized())
        return;
    Vyk::geo2::initialize(options);
    // Set after the call, so an exception out of initialize leaves no claim of ownership behind.
    g_startedGeodesyLibrary = true;
}

void EnsureGeodesyLibrary()
{
    StartGeodesyLibrary(2);
}

void StopGeodesyLibrary()
{
    if (!Vyk::geo2::is_initialized() || !g_startedGeodesyLibrary)
        return;
    Vyk::geo2::shutdown();
    // Clearing the flag lets a later StartGeodesyLibrary start geo2 again; left true, it would
    // return at its first test.
    g_startedGeodesyLibrary = false;
}

void StopGeodesyLibraryIfStarted()
{
    if (!g_startedGeodesyLibrary || !Vyk::geo2::is_initialized())
        return;
    Vyk::geo2::shutdown();
    g_startedGeodesyLibrary = false;
}

void RefreshGeodesyLibrary()
{
    // If geo2 was started elsewhere, EnsureGeodesyLibrary returns without effect, and so nothing
    // is read again in that case.
    if (!g_startedGeodesyLibrary) {
        EnsureGeodesyLibrary();
        return;
    }
    Vyk::geo2::refresh_resource_paths();
    Vyk::geo2::reload_model_lists();
}

bool HasGeo2GeoidModels()
{
    // A library brought up through instance() is not marked as started here, so the stop functions
    // leave it running.
    return !Vyk::geo2::instance().geoid_models()->empty();
}

bool HasGeo2ShiftModels()
{
    return !Vyk::geo2::instance().shift_models()->empty();
}

bool IsGeodesyLibraryStartedHere()
{
    return g_startedGeodesyLibrary;
}
