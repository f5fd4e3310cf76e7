/*
 * Moves drawing styles between three places: the archive, the drawing file on disk and a loaded
 * drawing. Reading an archive fills the path and styles first, and then the drawing at that path
 * adds an unset style for any top-level object the archive did not mention. Applying goes the
 * other way: the drawing is loaded afresh and the stored styles are written into it by object id.
 * The collection puts a type code in front of each file, and its reader uses that code to decide
 * what to build. Writers and readers must keep the same field order, since the format carries no
 * field names.
 */
#include "server_results/shared_display_files.h"

#include "cad/model/cad_primitive.h"
#include "cad/model/find_visitor.h"
#include "cad/zkf/zkf_load.h"
#include "cad/zkf/zkf_tags.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "core/vlog.h"
#include "core/windows_paths.h"
#include "server_results/archive_bounds.h"

#include <boost/filesystem/operations.hpp>

#include <stdexcept>

namespace Vyk::SharedDisplayFiles {

namespace shared_display_files_detail {

// Version, id, name length, colour, line style and width.
constexpr std::uint64_t kSmallestStyleBytes = 4 + 4 + 4 + 4 + 4 + 8;
// The type code alone.
constexpr std::uint64_t kSmallestElementBytes = 4;

bool FolderExists(const std::u16string& path)
{
    // With an error code passed in, a failed query gives false instead of throwing, so an
    // unreachable path counts as no folder.
    boost::system::error_code ignored;
    return boost::filesystem::is_directory(to_system_path(path), ignored);
}

} // namespace shared_display_files_detail

// ---------------------------------------------------------------- ObjectStyle

ObjectStyle::ObjectStyle(std::int32_t styleId, std::string styleName) : id(styleId), name(std::move(styleName)) {}

// Takes 28 bytes plus the characters of the name; kSmallestStyleBytes relies on this layout and
// has to change with it.
void ObjectStyle::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(kSharedDisplayFilesVersion);
    archive.WriteInt32(id);
    archive.WriteString(name);
    archive.WriteUInt32(line_color);
    archive.WriteInt32(line_style);
    archive.WriteDouble(line_width);
}

void ObjectStyle::serialize_from(IArchive& archive)
{
    // The version is stored but selects no branch: data of any version is read with this one
    // layout.
    archive.ReadInt32(version);
    archive.ReadInt32(id);
    archive.ReadString(name);
    archive.ReadUInt32(line_color);
    archive.ReadInt32(line_style);
    archive.ReadDouble(line_width);
}

// ----------------------------------------------------------------- SharedFile

SharedFile::SharedFile(std::u16string filePath) : path(std::move(filePath)) {}

void SharedFile::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(kSharedDisplayFilesVersion);
    archive.WriteString(WideToNarrow(path));
}

void SharedFile::serialize_from(IArchive& archive)
{
    archive.ReadInt32(version);
    std::string narrow;
    archive.ReadString(narrow);
    path = NarrowToWide(narrow);
}

bool SharedFile::operator==(const SharedFile& other) const
{
    return path == other.path && version == other.version;
}

void SharedFile::Relocate(const std::u16string& location, const FolderTest& isFolder)
{
    // Taken before any branch assigns path, because the branches need the old file name.
    const std::u16string fileName = WinPath::FileName(path);
    const bool existingFolder = isFolder ? isFolder(location) : shared_display_files_detail::FolderExists(location);
    // The order of the tests matters: an existing folder called "v1.2" would otherwise pass for a
    // file with an extension. For a path ending in "plan.zkf", the location "D:\b\plan.zkf" is
    // used as it stands, "D:\b\other.zkf" gives "D:\b\plan.zkf", and "D:\new", which does not
    // exist, gives "D:\new\plan.zkf".
    if (existingFolder)
        path = WinPath::Join(location, fileName);
    else if (WinPath::FileName(location) == fileName)
        path = location;
    else if (!location.empty() && !WinPath::Extension(location).empty())
        path = WinPath::Join(WinPath::ParentPath(location), fileName);
    else
        path = WinPath::Join(location, fileName);
}

// -------------------------------------------------------------- SharedCadFile

SharedCadFile::SharedCadFile(std::u16string filePath) : SharedFile(std::move(filePath))
{
    // With the default empty path this returns at once, so a blank object made for reading does
    // not touch the disk.
    CollectObjectStyles(true);
}

// Builds the base from the path alone, so both version fields start at the current constant. The
// styles come from other and the drawing is not read again.
SharedCadFile::SharedCadFile(const SharedCadFile& other)
    : SharedFile(other.path), root_id(other.root_id), styles(other.styles)
{
}

SharedCadFile& SharedCadFile::operator=(const SharedCadFile& other)
{
    path = other.path;
    version = other.version;
    styles = other.styles;
    root_id = other.root_id;
    return *this;
}

void SharedCadFile::serialize_to(IArchive& archive, unsigned flags) const
{
    // The base part has to come first, as the reader takes the path before the styles. Two
    // versions are therefore written, one for the base and one for the drawing part.
    SharedFile::serialize_to(archive, flags);
    archive.WriteInt32(kSharedDisplayFilesVersion);
    archive.WriteInt32(root_id);
    archive.WriteUInt32(static_cast<std::uint32_t>(styles.size()));
    for (const auto& entry : styles)
        entry.second.serialize_to(archive, flags);
}

void SharedCadFile::serialize_from(IArchive& archive)
{
    SharedFile::serialize_from(archive);
    archive.ReadInt32(cad_version);
    archive.ReadInt32(root_id);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // Each style needs at least 28 bytes, so a count of 100 asks for 2800 bytes left. On failure
    // the old styles are still there, but the path, versions and root_id have already been
    // replaced.
    Results::RequireBytesForCount(archive, count, shared_display_files_detail::kSmallestStyleBytes);
    styles.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        ObjectStyle style;
        style.serialize_from(archive);
        // A repeated id replaces the earlier style, so the map can end up smaller than count.
        styles[style.id] = std::move(style);
    }
    // One unreadable drawing must not cost the other files of the list.
    try {
        // Runs after the received styles are stored, so those win and only absent ids are added.
        // If the drawing loads, its own id replaces the received root_id.
        CollectObjectStyles(false);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Warning, "Shared drawing %s not read, its styles are kept as received: %s",
                    WideToNarrow(path).c_str(), e.what());
    }
}

void SharedCadFile::CopyFrom(const SharedFile& other)
{
    if (other.GetType() != GetType())
        return;
    const auto* o = dynamic_cast<const SharedCadFile*>(&other);
    if (!o)
        return;
    path = o->path;
    version = o->version;
    cad_version = o->cad_version;
    root_id = o->root_id;
    styles = o->styles;
}

// Both maps are ordered by id, so walking them in step pairs equal ids. A NaN width equals
// nothing, so a file holding one differs even from itself.
bool SharedCadFile::operator==(const SharedCadFile& other) const
{
    if (!SharedFile::operator==(other) || styles.size() != other.styles.size())
        return false;
    for (auto i = styles.begin(), j = other.styles.begin(); i != styles.end(); ++i, ++j) {
        const ObjectStyle& a = i->second;
        const ObjectStyle& b = j->second;
        if (i->first != j->first || a.id != b.id || a.line_color != b.line_color || a.line_style != b.line_style ||
            !(a.line_width == b.line_width))
            return false;
    }
    return true;
}

const ObjectStyle* SharedCadFile::FindStyle(std::int32_t id) const
{
    const auto it = styles.find(id);
    return it == styles.end() ? nullptr : &it->second;
}

ObjectStyle* SharedCadFile::FindStyle(std::int32_t id)
{
    const auto it = styles.find(id);
    return it == styles.end() ? nullptr : &it->second;
}

void SharedCadFile::CollectObjectStyles(bool reset)
{
    if (path.empty())
        return;
    const auto systemPath = to_system_path(path);
    if (!file_exists(systemPath))
        return;
    // Comes after the check that the drawing exists, so a missing drawing keeps its styles, but
    // before the load, so a load that throws leaves them empty.
    if (reset)
        styles.clear();
    const cad::group drawing(systemPath);
    // Primitive ids are unsigned; styles keep the same 32 bits signed.
    root_id = static_cast<std::int32_t>(drawing.id);
    if (!styles.contains(root_id))
        styles[root_id] = ObjectStyle(root_id, WideToNarrow(path));
    for (const auto& child : drawing.children) {
        const auto childId = static_cast<std::int32_t>(child.id);
        // An id seen before, whether received, the root's or an earlier sibling's, keeps its first
        // style.
        if (!styles.contains(childId))
            styles[childId] = ObjectStyle(childId, child.get_text_attribute(cad::name_key, std::string()));
    }
}

void SharedCadFile::ApplyObjectStyles(cad::group& target, bool apply)
{
    zkf::load_group(to_system_path(path), target);
    if (!apply)
        return;
    // Null when no style is stored under root_id; ApplyStyle then uses the object's own style
    // alone.
    const ObjectStyle* rootStyle = GetRootStyle();
    for (const auto& [id, style] : styles) {
        const auto primitiveId = static_cast<std::uint32_t>(id);
        // The root's style reaches the objects as the overriding one instead of being set on the
        // group itself.
        if (primitiveId == target.id)
            continue;
        const auto matches =
            cad::find_all(target, [primitiveId](const cad::primitive& p) { return p.id == primitiveId; });
        if (matches.empty())
            throw std::runtime_error("no primitive matches the given predicate");
        // Only the first match is styled. It is resolved to a parent and an index so that the
        // change lands in target itself.
        const auto [parent, index] = matches.front().find(target);
        ApplyStyle(parent->children[index], style, rootStyle);
    }
}

void SharedCadFile::ApplyStyle(cad::primitive& primitive, const ObjectStyle& style, const ObjectStyle* overriding)
{
    // The later style wins field by field. With colour 0xFF00FF00 and width 2.0 in style, and
    // colour 0xFFFF0000 and width -1.0 in overriding, the primitive gets 0xFFFF0000 and 2.0. A
    // field that neither sets keeps the value loaded from the drawing.
    for (const ObjectStyle* s : {&style, overriding}) {
        if (!s)
            continue;
        if (s->line_color != 0)
            primitive.color_attributes[zkf::tag("lcol")] = cad::color_from_argb(s->line_color);
        if (s->line_style != -1)
            primitive.int_attributes[zkf::tag("styl")] = s->line_style;
        // A NaN width counts as set.
        if (!(s->line_width == -1.0))
            primitive.double_attributes[zkf::tag("lwid")] = s->line_width;
    }
}

// ------------------------------------------------------- SharedFilesCollection

SharedFilesCollection::SharedFilesCollection(const SharedFilesCollection& other) : ISerializable()
{
    *this = other;
}

SharedFilesCollection& SharedFilesCollection::operator=(const SharedFilesCollection& other)
{
    // Without this check, self-assignment would clear the very list it is about to copy.
    if (this == &other)
        return *this;
    files.clear();
    for (const auto& file : other.files)
        if (const auto* cadFile = dynamic_cast<const SharedCadFile*>(file.get()))
            files.push_back(std::make_unique<SharedCadFile>(*cadFile));
    version = other.version;
    return *this;
}

void SharedFilesCollection::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(kSharedDisplayFilesVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(files.size()));
    for (const auto& file : files) {
        archive.WriteInt32(file->GetType());
        file->serialize_to(archive, flags);
    }
}

void SharedFilesCollection::serialize_from(IArchive& archive)
{
    files.clear();
    archive.ReadInt32(version);
    std::int32_t count = 0;
    archive.ReadInt32(count);
    // Zero or a negative count leaves an empty collection and reads nothing more.
    if (count <= 0)
        return;
    // Only the type code is certain for an element, since an unknown type has no further bytes
    // read, so the check asks for four bytes each.
    Results::RequireBytesForCount(archive, static_cast<std::uint64_t>(count),
                                  shared_display_files_detail::kSmallestElementBytes);
    files.reserve(Results::ReserveForCount(archive, static_cast<std::uint64_t>(count)));
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t type = 0;
        archive.ReadInt32(type);
        if (type != SHARED_FILE_CAD)
            continue;
        auto file = std::make_unique<SharedCadFile>();
        file->serialize_from(archive);
        // Added only once fully read, so a file that fails halfway does not enter the list.
        files.push_back(std::move(file));
    }
}

bool SharedFilesCollection::operator==(const SharedFilesCollection& other) const
{
    if (files.size() != other.files.size())
        return false;
    // Compared position by position: the same files in another order are not equal.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->GetType() != other.files[i]->GetType())
            return false;
        const auto* a = dynamic_cast<const SharedCadFile*>(files[i].get());
        const auto* b = dynamic_cast<const SharedCadFile*>(other.files[i].get());
        if (a && b && *a != *b)
            return false;
    }
    return true;
}

} // namespace Vyk::SharedDisplayFiles
