#pragma once
// What the tests of the older geodesy library share: the WGS 84 record in
// metres, degrees, and a fixture that puts the geodesy library, the
// started-here flag and the current unit back after each test.
#include "geo2/catalogue/geo2_initializer.h"
#include "geo2/catalogue/tests/catalogue_environment.h"
#include "geodesy_legacy/ellipsoid.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "platform/units/units.h"

#include "core/vlog_listen.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace legacy_test {

// The logger's lines of one severity while it lives.
class logged_lines
{
public:
    explicit logged_lines(VLog::eSeverity severity)
    {
        m_level = VLog::SetLevel(4);
        m_flags = VLog::SetFlags(VLog::GetFlags() | VLog::OutputSignal);
        m_connection =
            VLog::Listen([this, severity](const CVYKTime&, VLog::eSeverity lineSeverity, const std::string& text) {
                std::lock_guard lock(m_mutex);
                if (lineSeverity == severity)
                    m_texts.push_back(text);
            });
    }
    ~logged_lines()
    {
        m_connection.disconnect();
        VLog::SetFlags(m_flags);
        VLog::SetLevel(m_level);
    }
    logged_lines(const logged_lines&) = delete;
    logged_lines& operator=(const logged_lines&) = delete;

    std::vector<std::string> Texts()
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
    VLog::Connection m_connection;
    int m_level = 0;
    int m_flags = 0;
};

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
