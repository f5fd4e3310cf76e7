#pragma once
// What the tests of the older geodesy library share: the WGS 84 record in
// metres, degrees, and a fixture that puts the geodesy library, the
// started-here flag and the current unit back after each test.
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "platform/units/units.h"

#include <gtest/gtest.h>

namespace legacy_test {

inline constexpr double kDeg = 0.017453292519943295;

inline CEllipsoid Wgs84()
{
    return CEllipsoid("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
}

class geodesy_library_fixture : public Vyk::geo2::test::catalogue_fixture
{
protected:
    void SetUp() override
    {
        catalogue_fixture::SetUp();
        ControlUnitDLL();
        ResetStartedFlag();
    }
    void TearDown() override
    {
        ResetStartedFlag();
        catalogue_fixture::TearDown();
        ControlUnitDLL();
    }

    // The flag is cleared only by a stop of a running library.
    static void ResetStartedFlag()
    {
        if (IsGeodesyLibraryStartedHere()) {
            if (!Vyk::geo2::is_initialized())
                Vyk::geo2::initialize(4);
            StopGeodesyLibrary();
        }
        Vyk::geo2::shutdown();
    }
};

} // namespace legacy_test
