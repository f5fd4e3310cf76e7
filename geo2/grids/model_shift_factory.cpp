/*
 * Works in three steps: a lower-case interpolation name is derived from the item, that name picks
 * a TIN shift or a grid shift, and the item's file is resolved to a path stored in the shift.
 * Resolving writes the file name and folder back into the item, so creating a shift can change the
 * item it is given. An interpolation that fits neither kind returns null before the item is
 * touched.
 */
#include "geo2/grids/model_shift_factory.h"

#include "core/string_utils.h"
#include "core/text_file.h"
#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"

#include <boost/filesystem/path.hpp>

#include <cmath>

namespace Vyk::geo2 {

std::string model_interpolation_name(const grid_model_item& item)
{
    const std::string s = ::ToLower(item.interpolation_name());
    // An explicit interpolation name wins; the format and then the file name are consulted only
    // when it is empty.
    if (!s.empty())
        return s == "pro" ? "tin" : s;
    if (item.is_set(grid_param_file_format)) {
        const std::string format = ::ToLower(item.parameter_text(grid_param_file_format));
        if (format.find("zkf") != std::string::npos || format.find("pro") != std::string::npos)
            return "tin";
    }
    if (item.is_set(grid_param_file_name)) {
        const std::string name = ::ToLower(item.parameter_text(grid_param_file_name));
        for (const char* extension : {".zkfvom", ".zkf", ".pro"})
            if (name.find(extension) != std::string::npos)
                return "tin";
    }
    return {};
}

std::string resolve_model_file(grid_model_item& item)
{
    if (item.file_name().empty())
        return {};
    // A name that is not UTF-8 is searched nowhere; opening it reports it.
    if (!IsValidUtf8(item.file_name()))
        return item.file_name();
    std::u16string w = Vyk::from_utf8(item.file_name());
    bool search = item.folder().empty();
    if (Vyk::has_extension(boost::filesystem::path(item.file_name()), u".pro")) {
        // The dot is cut only when it lies after the last separator, so a dot in a folder name
        // survives: "maps.v2/area.pro" becomes "maps.v2/area.zkfvom".
        const auto last_separator = w.find_last_of(u"\\/");
        const auto dot = w.find_last_of(u'.');
        if (dot != std::u16string::npos && (last_separator == std::u16string::npos || dot > last_separator))
            w.erase(dot);
        w += u".zkfvom";
        item.set_file_name(Vyk::to_utf8(w), false);
        search = true;
    }
    if (search) {
        const std::u16string r = settings::find_file_in(w, 1);
        std::u16string folder;
        const auto last_separator = r.find_last_of(u"\\/");
        if (last_separator != std::u16string::npos) {
            // Only the folder part of the hit is kept: "/geoid/area.zkfvom" gives "/geoid". A
            // result without a separator leaves the folder empty, so a later call searches again.
            folder = r.substr(0, last_separator);
            while (!folder.empty() && (folder.back() == u'/' || folder.back() == u'\\'))
                folder.pop_back();
        }
        item.set_folder(Vyk::to_utf8(folder), false);
    }
    return item.file_path();
}

std::unique_ptr<shift> create_model_shift(grid_model_item& item)
{
    const std::string n = model_interpolation_name(item);
    if (n == "tin") {
        auto result = make_shift_tin();
        result->interpolation = 2;
        result->value_mask = 240;
        result->file_format = item.file_format();
        result->file_path = resolve_model_file(item);
        return result;
    }
    if (n == "bilinear" || n == "spline") {
        auto result = make_shift_grid();
        result->interpolation = n == "bilinear" ? 0 : 1;
        // This is the mask for which shift_grid builds a height operation from height_grid_file.
        result->value_mask = 240;
        result->file_format = item.file_format();
        result->height_grid_file = resolve_model_file(item);
        // The tolerance is the double machine epsilon, so a mask that is zero but for rounding
        // noise counts as no mask.
        result->null_value = std::fabs(item.mask_value()) <= 2.220446049250313e-16
                                 ? 0.0
                                 : settings::get_double("grid_mask_value", grid_mask_value);
        return result;
    }
    return nullptr;
}

} // namespace Vyk::geo2
