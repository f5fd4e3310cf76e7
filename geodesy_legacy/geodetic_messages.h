#pragma once
// The older geodesy library's numbered set-up messages (43000 to 43029), the
// names of its datum shift types, small tests on shift types, and the rule by
// which it starts, refreshes and stops the newer geodesy library: it starts it
// when it first needs it, remembers that it did, and stops it only when it was
// the one that started it. Texts are returned, never shown; "%s" fields are
// filled by the caller with CString::Format.
#include "platform/mfc/cstring.h"

// The text of a message id; empty for any id outside 43000..43029.
CString GetGeodeticMessage(int id);
// "7-Parameter", "NADCON", ...; empty for a type without a name.
CString GetShiftTypeName(int shiftType);
// 0 for the grid shifts (2, 3, 12 to 15); 10 for 4, 5, 8, 10, 30; 3 for 11;
// 1 for 8900; 7 for every other type (-1 included).
int GetShiftParameterCount(int shiftType);
// Type 3 (HARN grid) or 8900 (prime meridian): options of one datum.
bool IsDatumOptionShiftType(int shiftType);
// Types 0, 1, 2, 4 to 14, 16, 19, 20 and 30.
bool IsTransformationShiftType(int shiftType);
bool IsProjectionGridShiftType(int shiftType);         // 15
bool IsPrimeMeridianShiftType(int shiftType);          // 8900
bool IsTimeDependentShiftType(int shiftType);          // 20, 30
bool IsGreenwichMeridianOption(int shiftType, int id); // 8900 and 8901

// Starts the geodesy library with the options when it is not running and this
// library has not started it; remembers that it did.
void StartGeodesyLibrary(int options);
// StartGeodesyLibrary(2).
void EnsureGeodesyLibrary();
// Stops the geodesy library only when it runs and this library started it.
void StopGeodesyLibrary();
// The same, the two conditions tested in the other order.
void StopGeodesyLibraryIfStarted();
// Not started by this library: EnsureGeodesyLibrary. Started by it: the
// resource folders and then the model lists are read again.
void RefreshGeodesyLibrary();
// Whether the geodesy library's geoid (shift) model list holds a model; starts
// the library with options 4 when it does not run, without taking ownership.
bool HasGeo2GeoidModels();
bool HasGeo2ShiftModels();
// Whether this library started the geodesy library (the remembered flag).
bool IsGeodesyLibraryStartedHere();
