/*
 * Splits and joins path texts through one set of templates, so narrow and wide strings take the
 * same steps. Root decides how many leading characters must stay together, LastSeparator finds the
 * final cut, and NameStart combines the two into the place where the file name begins. The name,
 * parent and extension functions all cut relative to that place, so a change to NameStart moves
 * them together.
 */
#include "core/windows_paths.h"

namespace Vyk::WinPath {

namespace windows_paths_detail {

template <class Text>
bool IsDriveLetterAt0(const Text& path)
{
    if (path.size() < 2 || path[1] != ':')
        return false;
    const auto c = path[0];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

template <class Text>
std::size_t Root(const Text& path)
{
    if (IsDriveLetterAt0(path))
        return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\host\share: the host and the share name belong to the root.
        std::size_t at = 2;
        // The first pass skips the host and one separator, the second the share, stopping before
        // the separator after it. "\\host\share\a" goes from 2 to 6, steps to 7 and ends at 12;
        // "\\host" ends at 6, its full length.
        for (int element = 0; element < 2; ++element) {
            while (at < path.size() && !IsSeparator(path[at]))
                ++at;
            if (element == 0 && at < path.size())
                ++at;
        }
        return at;
    }
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

template <class Text>
std::size_t LastSeparator(const Text& path)
{
    // i stays one ahead of the character it tests, so the unsigned counter stops at 0 without
    // wrapping.
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1]))
            return i - 1;
    return Text::npos;
}

template <class Text>
std::size_t NameStart(const Text& path)
{
    const std::size_t root = Root(path);
    const std::size_t last = LastSeparator(path);
    const std::size_t afterLast = last == Text::npos ? 0 : last + 1;
    // The root wins when the last separator lies inside it: "\\host\share" has 7 after its last
    // separator but a root of 12, so its name is empty, not "share".
    return afterLast > root ? afterLast : root;
}

template <class Text>
Text Parent(const Text& path)
{
    const std::size_t root = Root(path);
    Text parent = path.substr(0, NameStart(path));
    // Repeated separators go too, so "/srv//a" gives "/srv"; the root bound keeps "C:\" from
    // shrinking to "C:".
    while (parent.size() > root && IsSeparator(parent.back()))
        parent.pop_back();
    return parent;
}

// Position of the extension's dot in path, npos when the name has none.
template <class Text>
std::size_t ExtensionDot(const Text& path)
{
    const std::size_t start = NameStart(path);
    const std::size_t dot = path.rfind('.');
    // rfind searches the whole path, so the dot in "C:\v1.2\file" lies before start and does not
    // count.
    if (dot == Text::npos || dot <= start)
        return Text::npos;
    // ".." names the parent folder, not a file with an empty extension.
    if (dot == start + 1 && path.size() == start + 2 && path[start] == '.')
        return Text::npos;
    return dot;
}

template <class Text>
Text JoinTexts(const Text& folder, const Text& name)
{
    if (folder.empty())
        return name;
    // A bare drive gets no separator because "C:a" is relative to the drive's current folder,
    // while "C:\a" starts at its root.
    if (IsSeparator(folder.back()) || (folder.size() == 2 && IsDriveLetterAt0(folder)))
        return folder + name;
    const bool forward = folder.find('/') != Text::npos && folder.find('\\') == Text::npos;
    Text joined = folder;
    joined.push_back(forward ? '/' : '\\');
    return joined + name;
}

} // namespace windows_paths_detail

namespace d = windows_paths_detail;

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

std::size_t RootLength(const std::string& path)
{
    return d::Root(path);
}
std::size_t RootLength(const std::u16string& path)
{
    return d::Root(path);
}

std::size_t FindLastSeparator(const std::string& path)
{
    return d::LastSeparator(path);
}
std::size_t FindLastSeparator(const std::u16string& path)
{
    return d::LastSeparator(path);
}

std::string FileName(const std::string& path)
{
    return path.substr(d::NameStart(path));
}
std::u16string FileName(const std::u16string& path)
{
    return path.substr(d::NameStart(path));
}

std::string ParentPath(const std::string& path)
{
    return d::Parent(path);
}
std::u16string ParentPath(const std::u16string& path)
{
    return d::Parent(path);
}

std::string Extension(const std::string& path)
{
    const std::size_t dot = d::ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}
std::u16string Extension(const std::u16string& path)
{
    const std::size_t dot = d::ExtensionDot(path);
    return dot == std::u16string::npos ? std::u16string() : path.substr(dot);
}

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    // Without an extension the position is npos and substr keeps the whole path, so "a" with
    // ".grd" gives "a.grd".
    return path.substr(0, d::ExtensionDot(path)) + extension;
}
std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& extension)
{
    return path.substr(0, d::ExtensionDot(path)) + extension;
}

std::string Join(const std::string& folder, const std::string& name)
{
    return d::JoinTexts(folder, name);
}
std::u16string Join(const std::u16string& folder, const std::u16string& name)
{
    return d::JoinTexts(folder, name);
}

} // namespace Vyk::WinPath
