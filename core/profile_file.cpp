/*
 * Reads profile text into a flat list of section, key and value entries and answers lookups by
 * searching it from the front. Load checks the file, reads it whole and hands the text to Parse,
 * which carries the current section from line to line. ReadProfileString loads the file again on
 * each call, so several lookups are cheaper on one kept ProfileFile. Values are stored in full and
 * cut only when they are returned.
 */
#include "core/profile_file.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace Vyk {

namespace {

std::string_view ProfileTrim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // A carriage return is dropped only at the back, so CRLF files parse like LF files.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool ProfileEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z only, whatever the locale; bytes outside ASCII have to match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string ProfileCut(std::string_view value)
{
    return std::string(value.substr(0, kMaxProfileValue));
}

} // namespace

ProfileFile ProfileFile::Parse(std::string_view text)
{
    ProfileFile file;
    std::string section;
    bool inSection = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // On a last line without a line end, npos as the count takes all the remaining text.
        std::string_view line = ProfileTrim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A missing bracket is tolerated: "[Main" and "[ Main ]" both name the section Main.
            section =
                std::string(ProfileTrim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            inSection = true;
            continue;
        }
        // Only the first '=' splits, so "path=a=b" gives the key path and the value a=b. Entries
        // ahead of the first section line are dropped.
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos)
            continue;
        std::string_view value = ProfileTrim(line.substr(equals + 1));
        // Matching quotes around a value are not part of it.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        file.m_entries.push_back({section, std::string(ProfileTrim(line.substr(0, equals))), std::string(value)});
    }
    return file;
}

std::optional<ProfileFile> ProfileFile::Load(const std::string& systemPath)
{
    struct stat st
    {
    };
    // Testing the type before opening matters: opening a FIFO for reading could block until a
    // writer appears.
    if (::stat(systemPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > kMaxProfileFileSize)
        return std::nullopt;
    std::ifstream in(systemPath, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[4096];
    // The last block is usually short, which makes read fail although bytes arrived; without the
    // gcount test that tail would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxProfileFileSize)
            return std::nullopt; // grew while read
    }
    return Parse(text);
}

std::string ProfileFile::Get(std::string_view section, std::string_view key, std::string_view fallback) const
{
    // Entries are in file order, so the first match also wins when a section appears twice.
    for (const Entry& e : m_entries) {
        if (ProfileEqualNoCase(e.section, section) && ProfileEqualNoCase(e.key, key))
            return ProfileCut(e.value);
    }
    return ProfileCut(fallback);
}

std::string ReadProfileString(const std::string& systemPath, std::string_view section, std::string_view key,
                              std::string_view fallback)
{
    const auto file = ProfileFile::Load(systemPath);
    return file ? file->Get(section, key, fallback) : ProfileCut(fallback);
}

} // namespace Vyk
