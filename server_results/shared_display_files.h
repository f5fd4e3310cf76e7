#pragma once
// The shared display files: which drawings the display programs show and
// with which colour, line style and width each drawing object is drawn. The
// acquisition program publishes them in "SDF_BUFFER"; the relay server sends
// them on as message 28. The serialised form is the shared-memory content and
// the wire payload, byte for byte. Paths are held as UTF-16 and travel as
// text in the ANSI code page. Not synchronised: the owner serialises access.
#include "core/serializable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::cad {
class group;
class primitive;
} // namespace Vyk::cad

namespace Vyk::SharedDisplayFiles {

inline constexpr std::int32_t kSharedDisplayFilesVersion = 20250901;

enum eSharedFileType : std::int32_t {
    SHARED_FILE_CAD = 1,
};

// Display style of one drawing object; 0, -1 and -1.0 mean "not set". The
// version holds what was read; writing always puts the current one.
class ObjectStyle : public ISerializable
{
public:
    std::int32_t version = kSharedDisplayFilesVersion;
    std::int32_t id = -1;
    std::string name;
    std::uint32_t line_color = 0; // 0xAARRGGBB
    std::int32_t line_style = -1;
    double line_width = -1.0;

    ObjectStyle() = default;
    ObjectStyle(std::int32_t styleId, std::string styleName);

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for data that ends early.
    void serialize_from(IArchive& archive) override;
};

// Answers whether a path names an existing folder.
using FolderTest = std::function<bool(const std::u16string& path)>;

// One shared file: a path and the version it was read with.
class SharedFile : public ISerializable
{
public:
    std::int32_t version = kSharedDisplayFilesVersion;
    std::u16string path;

    explicit SharedFile(std::u16string filePath);
    SharedFile(const SharedFile&) = default;
    SharedFile& operator=(const SharedFile&) = default;
    ~SharedFile() override = default;

    // The path as ANSI text; every version is accepted.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for data that ends early.
    void serialize_from(IArchive& archive) override;
    virtual std::int32_t GetType() const = 0;
    // Takes over other when it is of the same kind; does nothing otherwise.
    virtual void CopyFrom(const SharedFile& other) = 0;

    // Same path (exactly) and same version. Never fails.
    bool operator==(const SharedFile& other) const;
    bool operator!=(const SharedFile& other) const { return !(*this == other); }

    // Moves the file to location, keeping its file name where location names
    // only a folder: an existing folder (isFolder, by default asked of the
    // file system) receives the file name; a location with the same file name,
    // or naming a file (it has an extension), is taken as the file (with this
    // file's name); anything else is taken as a folder. Either path form ("\"
    // or "/", drives, "\\host\share") is understood. Never fails beyond
    // std::bad_alloc and what isFolder throws.
    void Relocate(const std::u16string& location, const FolderTest& isFolder = {});
};

// A shared drawing (ZKF) with one style per drawing object, by object id.
class SharedCadFile : public SharedFile
{
public:
    std::int32_t cad_version = kSharedDisplayFilesVersion;
    std::int32_t root_id = 0;
    std::map<std::int32_t, ObjectStyle> styles;

    // The record for a drawing, with an unset style for its top-level group
    // and each of its direct children. Throws the drawing loader's errors for
    // a drawing that exists but cannot be read; a missing drawing or an empty
    // path gives no styles.
    explicit SharedCadFile(std::u16string filePath = {});
    // Takes path, root_id and styles.
    SharedCadFile(const SharedCadFile& other);
    // Takes path, version, styles and root_id.
    SharedCadFile& operator=(const SharedCadFile& other);

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException code 7 for data that ends early or a style
    // count beyond the bytes left. Then completes the styles from the drawing
    // (CollectObjectStyles without reset); a drawing that cannot be read is
    // logged and treated as missing: the received styles and root_id stay.
    void serialize_from(IArchive& archive) override;
    std::int32_t GetType() const override { return SHARED_FILE_CAD; }
    void CopyFrom(const SharedFile& other) override;

    // Same path and version, and the same styles by id, colour, line style and
    // width (names are not compared). Never fails.
    bool operator==(const SharedCadFile& other) const;
    bool operator!=(const SharedCadFile& other) const { return !(*this == other); }

    // Null when there is none. Never fail.
    const ObjectStyle* GetRootStyle() const { return FindStyle(root_id); }
    ObjectStyle* GetRootStyle() { return FindStyle(root_id); }
    const ObjectStyle* FindStyle(std::int32_t id) const;
    ObjectStyle* FindStyle(std::int32_t id);
    // Stores a copy under style.id, replacing what was there.
    void SetStyle(const ObjectStyle& style) { styles[style.id] = style; }

    // Adds an unset style for the drawing's top-level group (named after the
    // path) and each direct child (named by its 'name' text) that has none;
    // reset empties the styles first. A missing drawing or an empty path
    // changes nothing. Throws the drawing loader's errors (file_open_error,
    // not_zkf_error, ...) for a drawing that exists but cannot be read.
    void CollectObjectStyles(bool reset);
    // Loads the drawing into target and, with apply, gives each styled object
    // its style with the root style over it (the root's own entry is
    // skipped). Throws the loader's errors, and std::runtime_error "no
    // primitive matches the given predicate" for the first style whose id the
    // drawing lacks (styles of smaller ids stay applied).
    void ApplyObjectStyles(cad::group& target, bool apply);
    // Sets 'lcol', 'styl' and 'lwid' of the primitive from what style sets,
    // then from what overriding sets. Never fails beyond std::bad_alloc.
    static void ApplyStyle(cad::primitive& primitive, const ObjectStyle& style,
                           const ObjectStyle* overriding = nullptr);
};

class SharedFilesCollection : public ISerializable
{
public:
    std::int32_t version = kSharedDisplayFilesVersion;
    std::vector<std::unique_ptr<SharedFile>> files;

    SharedFilesCollection() = default;
    SharedFilesCollection(const SharedFilesCollection& other);
    // Copies the drawing files of other (files of other kinds are not copied)
    // and its version.
    SharedFilesCollection& operator=(const SharedFilesCollection& other);
    ~SharedFilesCollection() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Clears, then reads. Throws IArchiveException code 7 for data that ends
    // early or a count beyond the bytes left, or what a file raises; files
    // read before the failure stay. An element of an unknown type code adds
    // nothing and the next four bytes are its successor's type code.
    void serialize_from(IArchive& archive) override;

    // Same number of files, pairwise the same kind and equal; the version is
    // not compared. Never fails.
    bool operator==(const SharedFilesCollection& other) const;
    bool operator!=(const SharedFilesCollection& other) const { return !(*this == other); }
};

} // namespace Vyk::SharedDisplayFiles
