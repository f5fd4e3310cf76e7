/*
 * Fixture that points VYK_REGISTRY_FILE at a database in a temporary directory of its own for each
 * test, so what one test stores cannot reach the next.
 */
#pragma once
// A fresh registry file per test and the monitor layout of Qt's screens.
#include "ui/desktop_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class UiRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        // The process id keeps test programs running side by side apart. Slashes are gone by now,
        // so the name makes one directory level, which TearDown removes whole.
        m_dir = std::filesystem::temp_directory_path() / ("vyk-ui-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::create_directories(m_dir);
        setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
        Vyk::UI::InstallDisplayLayoutProvider();
    }
    void TearDown() override
    {
        unsetenv("VYK_REGISTRY_FILE");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::filesystem::path m_dir;
};
