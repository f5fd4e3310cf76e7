// A session's settings file (XML, as CSession::ExportSettings writes it into
// a settings document) read back by CSession::ImportSettings. Line files it
// names are answered by a reader that gives two lines for any file that
// exists, so the selection and main-line paths run too.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "settings/vyk_settings.h"
#include "survey/session.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FuzzLineReader : public ISessionLineFileReader
{
public:
    std::vector<CSurveyLine> ReadZkfLines(const CString& path, const CSurveyLineTransformation*) override
    {
        return Lines(path);
    }
    bool ReadDrawingLines(const CString& path, std::vector<CSurveyLine>& lines) override
    {
        lines = Lines(path);
        return true;
    }

private:
    static std::vector<CSurveyLine> Lines(const CString& path)
    {
        std::vector<CSurveyLine> lines;
        for (int id = 1; id <= 2; ++id) {
            CSurveyLine line(path.GetString(), "L" + std::to_string(id), CSurveyLine::KIND_LINE, id,
                             Vyk::color{0, 0, 0, 1});
            line.SetSingleSection(0, id * 10.0, 0, 100, id * 10.0, 0, 0, 100, 0, 0, 0, 0, 0);
            lines.push_back(line);
        }
        return lines;
    }
};

// One folder per process for the settings file, removed at exit.
const std::filesystem::path& FuzzFolder()
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::path(fuzz_scratch::Folder()) / "import";
        std::filesystem::create_directories(path);
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path file = FuzzFolder() / "Settings.Session.Fuzz.xml";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr)
            return 0;
        if (size != 0)
            std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    CVYKSettings settings("Session", "Fuzz");
    if (!settings.LoadFile(FuzzFolder().c_str(), "Settings.Session.Fuzz.xml"))
        return 0;
    FuzzLineReader reader;
    CSession session;
    session.SetLineFileReader(&reader);
    if (!session.ImportSettings(settings))
        return 0;
    session.GetActiveLine();
    CVYKSettings exported("Session", "Again");
    session.ExportSettings(exported);
    return 0;
}
