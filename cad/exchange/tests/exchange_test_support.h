/*
 * Gives the tests small objects that set something up in their constructor and undo it in their
 * destructor: a temp folder, the process-wide log callback and an environment variable. Each must
 * therefore stay in scope for as long as the test relies on it. For checks from outside,
 * PythonWithEzdxf finds an interpreter, and RunEzdxf uses it with an ExchangeFolder that holds the
 * script and its output.
 */
#pragma once
// What the exchange's test files share: a folder of their own, the log, the
// ANSI code page, and ezdxf run over the files they write.
#include "cad/exchange/cad_exchange.h"

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace exchange_test_support {

inline std::string ExchangeData(const std::string& name)
{
    const char* folder = std::getenv("VYK_TEST_DATA");
    return std::string(folder ? folder : "") + "/" + name;
}

// Binary mode keeps the bytes as they are on disk; a file that cannot be opened reads as an empty
// string.
inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ExchangeFolder
{
public:
    ExchangeFolder()
        : m_path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-exchange-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(m_path);
    }
    ~ExchangeFolder()
    {
        // With an error code, remove_all reports a failed delete instead of throwing from a
        // destructor.
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    boost::filesystem::path m_path;
};

struct LogCapture
{
    LogCapture()
    {
        // The callback holds this object's address, so the destructor clears it before lines is
        // destroyed.
        Vyk::cad_exchange::SetExchangeLog([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { Vyk::cad_exchange::SetExchangeLog(nullptr); }
    std::vector<std::string> lines;
};

class AnsiCodePage
{
public:
    explicit AnsiCodePage(const char* page) { setenv("VYK_ANSI_CODEPAGE", page, 1); }
    ~AnsiCodePage() { unsetenv("VYK_ANSI_CODEPAGE"); }
};

inline constexpr const char* kEzdxfMissing =
    "python3 with ezdxf not found (python3-ezdxf, installed by tools/install-deps)";

inline std::string PythonWithEzdxf()
{
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string command = std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0)
            return python;
    }
    // Empty means neither interpreter could import ezdxf.
    return {};
}

// Runs a Python script with the given arguments (a DXF file, say) and returns
// its standard output.
inline std::string RunEzdxf(const std::string& python, const ExchangeFolder& folder, const std::string& script,
                            const std::string& arguments)
{
    const std::string scriptPath = folder.File("check.py");
    const std::string outPath = folder.File("check.out");
    std::ofstream(scriptPath) << script;
    // The arguments go to the shell unquoted, so spaces separate them. Errors share the output
    // file, so a Python traceback comes back to the test behind the FAILED prefix.
    const std::string command = python + " " + scriptPath + " " + arguments + " > " + outPath + " 2>&1";
    const int rc = std::system(command.c_str());
    std::string out = ReadWhole(outPath);
    if (rc != 0)
        out = "FAILED " + out;
    return out;
}

} // namespace exchange_test_support
