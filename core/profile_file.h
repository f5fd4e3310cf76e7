#pragma once
// A reader of Windows-style profile (".ini") files: "[section]" lines and
// "key=value" lines; sections and keys match without regard to ASCII case,
// the first of equal keys wins, lines starting with ';' are comments. Values
// are cut to kMaxProfileValue bytes, as the older readers' 260-byte buffers did.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vyk {

inline constexpr std::size_t kMaxProfileValue = 259;
inline constexpr std::size_t kMaxProfileFileSize = 1024 * 1024;

class ProfileFile
{
public:
    static ProfileFile Parse(std::string_view text);
    // A regular file of at most kMaxProfileFileSize bytes; nullopt otherwise.
    static std::optional<ProfileFile> Load(const std::string& systemPath);

    // The value, or fallback when the section or key is missing.
    std::string Get(std::string_view section, std::string_view key, std::string_view fallback) const;

private:
    struct Entry
    {
        std::string section, key, value;
    };
    std::vector<Entry> m_entries;
};

// GetPrivateProfileString's reading side: the fallback (cut) when the file
// cannot be read or holds no such key.
std::string ReadProfileString(const std::string& systemPath, std::string_view section, std::string_view key,
                              std::string_view fallback);

} // namespace Vyk
