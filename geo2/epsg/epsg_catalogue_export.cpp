// The dataset's CRSs written as a coordinate-system catalogue file: one folder
// per kind, one sub-folder per region, one short line per CRS and extent.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_statement.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace Vyk::geo2::epsg_db {

namespace catalogue_export {

// Ties a folder heading to the kind as the dataset spells it and to the WKT keyword that opens its
// lines. The kind is bound into the query and compared again in wkt_for_rows, so its spelling has
// to agree in both places.
struct kind_row
{
    const char* folder;
    const char* kind;
    const char* keyword;
};

// The order is that of the exported file and also affects names: 2D comes before 3D, so a 3D CRS
// finds its shared name already used and receives the "_3D" suffix.
constexpr kind_row kinds[] = {
    {"<dir=\"Geographic Coordinate Systems\">", "geographic 2D", "GEOGCS["},
    {"<dir=\"Projected Coordinate Systems\">", "projected", "PROJCS["},
    {"<dir=\"Compound Coordinate Systems\">", "compound", "COMPD_CS["},
    {"<dir=\"Vertical Coordinate Systems\">", "vertical", "VERT_CS["},
    {"<dir=\"Geographic 3D Coordinate Systems\">", "geographic 3D", "GEOGCS["},
};

std::string trimmed(const std::string& text)
{
    // The cast is needed because isspace is undefined for negative values, which bytes of UTF-8
    // names have where char is signed.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The extent name cut at every "-" and "(".
std::vector<std::string> pieces(const std::string& name)
{
    // Starting with one empty piece means the result is never empty, so the caller may read
    // parts[0] even for an empty name.
    std::vector<std::string> result(1);
    for (const char c : name) {
        if (c == '-' || c == '(')
            result.emplace_back();
        else
            result.back() += c;
    }
    return result;
}

} // namespace catalogue_export

// The first piece names the group, except that the USA is divided further when the second piece
// starts with a capital. "Germany - west" gives "Germany", "USA - Texas - north" gives "USA -
// Texas", and "USA - onshore" stays "USA".
std::string catalogue_group_name(const std::string& extent_name)
{
    const std::vector<std::string> parts = catalogue_export::pieces(extent_name);
    std::string group = catalogue_export::trimmed(parts[0]);
    if (group == "USA" && parts.size() > 1) {
        const std::string second = catalogue_export::trimmed(parts[1]);
        if (!second.empty() && second[0] >= 'A' && second[0] <= 'Z')
            group = "USA - " + second;
    }
    return group;
}

// Appends the lines for one kind and extent. The rows must hold the complete CRS table in its
// column order, since code, name, base CRS and conversion are read as columns 0, 1, 6 and 7.
void epsg_manager::wkt_for_rows(std::vector<std::string>& lines, statement& rows, const std::string& kind,
                                std::set<std::string>& used_names)
{
    if (connection_ == nullptr)
        return;
    const bool three_d = kind == "geographic 3D";
    const catalogue_export::kind_row* row_kind = nullptr;
    for (const auto& k : catalogue_export::kinds)
        if (kind == k.kind)
            row_kind = &k;
    while (rows.step()) {
        const code_t code = rows.code(0);
        const code_t base = rows.code(6);
        const code_t conversion = rows.code(7);
        std::string name = rows.text(1);
        const auto method = conversion_methods_.find(conversion);
        // Tested before the name is registered, so an excluded CRS does not use up a name that a
        // later one could have.
        if (has_method(excluded_projection_methods, method == conversion_methods_.end() ? 0 : method->second))
            continue;
        // used_names spans all kinds and extents, so a CRS listed under a second extent meets its
        // own name again: "A" with code 1234 is then written as "A_1234".
        if (used_names.count(name) != 0)
            name += three_d ? std::string("_3D") : "_" + std::to_string(code);
        used_names.insert(name);
        if (code == 0 || row_kind == nullptr)
            continue;
        bool made = false;
        if (kind == "geographic 2D")
            made = make_identifier(geographic_prefix_, name, 0);
        else if (kind == "projected")
            made = make_identifier(projected_prefix_, name, 0);
        else if (kind == "vertical")
            made = make_identifier(vertical_prefix_, name, 0);
        else if (kind == "compound")
            made = make_identifier(compound_prefix_, name, 0);
        else if (three_d && base != 0)
            made = to_identifier(name, 0);
        // A 3D CRS is written with the code of its base CRS, not its own; without a base it has no
        // line.
        if (made)
            lines.push_back(row_kind->keyword + quoted(name) + "," + authority_wkt(three_d ? base : code) + "]");
    }
}

bool epsg_manager::export_crs_file(const std::string& path)
{
    if (connection_ == nullptr)
        return false;
    // Written beside the target and renamed into place, so that a failure
    // never leaves a partial catalogue where one is expected.
    const std::string temporary = path + ".tmp" + std::to_string(::getpid());
    const auto fail = [&] {
        // The removal error is dropped because the file may not exist, as when opening it was what
        // failed.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        record_error(file_error, nullptr, {});
        return false;
    };
    std::ofstream out(temporary, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return fail();
    out << "<Glimmerby Coordinate System File Version - Version 2.0>\n";

    std::set<std::string> used_names;
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& kind : catalogue_export::kinds) {
        groups.clear();
        out << kind.folder << "\n";
        statement extents(*this, "SELECT extent_code,extent_name FROM epsg_extent ORDER BY extent_name;");
        if (extents.ok()) {
            // A CRS statement that does not prepare skips its extents silently.
            const std::string error_before = last_error_;
            // Prepared once per kind and bound again for each extent. Deprecated CRSs and codes
            // from 32767 up are left out here.
            statement rows(*this, "SELECT epsg_coordinatereferencesystem.* FROM epsg_coordinatereferencesystem "
                                  "JOIN epsg_usage ON object_code = coord_ref_sys_code "
                                  "AND object_table_name = 'epsg_coordinatereferencesystem' "
                                  "WHERE coord_ref_sys_kind=? AND extent_code=? "
                                  "AND coord_ref_sys_code<32767 AND deprecated=0;");
            if (!rows.ok())
                last_error_ = error_before;
            while (extents.step()) {
                const code_t extent = extents.code(0);
                // Extents with the same group name share one entry, so their lines end up in a
                // single sub-folder. Groups that stay empty are skipped when writing.
                std::vector<std::string>& lines = groups[catalogue_group_name(extents.text(1))];
                if (!rows.ok())
                    continue;
                // SQLite refuses new bindings on a statement that is still being stepped, so the
                // reset has to come first.
                rows.reset();
                rows.bind(1, std::string(kind.kind)).bind(2, extent);
                wkt_for_rows(lines, rows, kind.kind, used_names);
            }
            for (const auto& [group, lines] : groups) {
                if (lines.empty())
                    continue;
                out << "\t<dir=\"" << group << "\">\n";
                for (const std::string& line : lines)
                    out << "\t\t" << line << "\n";
                out << "\t</dir>\n";
            }
        }
        out << "</dir>\n";
    }
    // Closing flushes the buffer, so testing the stream afterwards also catches a write that fails
    // at the very end, such as on a full disk. The rename must wait for this.
    out.close();
    if (!out)
        return fail();
    std::error_code renamed;
    std::filesystem::rename(temporary, path, renamed);
    if (renamed)
        return fail();
    return true;
}

} // namespace Vyk::geo2::epsg_db
