#pragma once
// ProjectMetadata: the small XML file "vyk.project" beside the project
// settings file, shared by the suite's programs. It is read into optional
// values, changed by its owner, and written back with only what was changed,
// keeping everything else in the file (unknown elements too), replaced whole.
// A file that cannot be parsed, has no version or nests elements more than 64
// deep is read once more after a short pause (another program may be writing
// it in place); when it still does not read it reads as no values, and a save
// fails without touching it, so a damaged file is never written over. Texts are UTF-8 and read as the XML reader trims them
// (white space removed at both ends, inner runs one blank); a text set is
// kept in that form, so a file we wrote loads and saves to the same bytes.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

class ProjectMetadata {
public:
    static constexpr const char* FileName = "vyk.project";
    static constexpr int CurrentVersion = 300;

    // Reads the file; a failed read leaves every value absent.
    explicit ProjectMetadata(const std::u16string& filePath);
    // Saves when any value was changed.
    ~ProjectMetadata();
    ProjectMetadata(const ProjectMetadata&) = delete;
    ProjectMetadata& operator=(const ProjectMetadata&) = delete;

    // How long a read that does not parse waits before reading again; 400 ms
    // unless set. For readers of many files in a row (the fuzz target).
    static void SetRereadPause(std::chrono::milliseconds pause);

    // True when the file existed but did not read as metadata at construction.
    bool IsFileDamaged() const;

    // True when the file was written; false, the file as it was, when it
    // could not be read (or did not parse) or replaced.
    bool Save();

    std::optional<std::string> GetDescription() const;
    std::optional<std::string> GetUser() const;
    std::optional<std::string> GetSurveyType() const;
    std::optional<std::string> GetCrsWkt() const;
    std::optional<std::string> GetJobNumber() const;
    std::optional<std::string> GetLastOpenedApp() const;
    // Seconds since 1970-01-01 00:00 UTC.
    std::optional<double> GetLastOpenedTime() const;

    // Texts are trimmed and their inner runs of white space folded to one
    // blank; an empty text removes the value; the present value changes nothing.
    void SetDescription(const std::string& text);
    void SetUser(const std::string& text);
    void SetSurveyType(const std::string& text);
    void SetCrsWkt(const std::string& text);
    void SetJobNumber(const std::string& text);
    // Also stamps the last-opened time with the current UTC time.
    void SetLastOpenedApp(const std::string& text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
