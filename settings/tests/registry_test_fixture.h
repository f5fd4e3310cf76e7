/*
 * Gives each test a folder and registry file of its own by setting the environment variable that
 * names the registry file, and removes the folder afterwards. The static helpers then read or
 * write that registry directly, so a test can prepare or check values without the class it is
 * testing.
 */
#pragma once
// A registry file of the test's own, removed afterwards.
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

class TempRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the full test name keep parallel runs apart. Parameterized tests have
        // slashes in their names, which would otherwise create nested folders.
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        m_dir = std::filesystem::temp_directory_path() / ("vyk-settings-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::create_directories(m_dir);
        setenv("VYK_REGISTRY_FILE", (m_dir / "registry.sqlite3").c_str(), 1);
        unsetenv("VYK_REGISTRY_MACHINE_READONLY");
    }
    void TearDown() override
    {
        unsetenv("VYK_REGISTRY_MACHINE_READONLY");
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot end the test
        // run.
        std::filesystem::remove_all(m_dir, ec);
    }

    static void SetMachineReadOnly(bool readOnly)
    {
        if (readOnly)
            setenv("VYK_REGISTRY_MACHINE_READONLY", "1", 1);
        else
            unsetenv("VYK_REGISTRY_MACHINE_READONLY");
    }
    static bool KeyExists(HKEY root, const char* path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
        RegCloseKey(key);
        return true;
    }
    // The stored type and size of a value, or REG_NONE when it is missing.
    static std::pair<DWORD, DWORD> TypeAndSize(HKEY root, const char* path, const char* value)
    {
        HKEY key = nullptr;
        DWORD type = REG_NONE, size = 0;
        if (RegOpenKeyEx(root, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return {REG_NONE, 0};
        // Passing no data buffer asks only for the type and the size in bytes.
        if (RegQueryValueEx(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) type = REG_NONE;
        RegCloseKey(key);
        return {type, size};
    }
    static void SetText(HKEY root, const char* path, const char* value, const char* text)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), ERROR_SUCCESS);
        // The size includes the closing zero: "abc" is stored as 4 bytes.
        ASSERT_EQ(RegSetValueEx(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::filesystem::path m_dir;
};
