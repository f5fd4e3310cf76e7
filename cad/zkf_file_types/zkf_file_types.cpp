/*
 * Maps kinds of ZKF files to extensions, descriptions and dialog filters, and a path back to its
 * kind. The two lookup functions hold the texts and the filter functions build on them; the mask
 * functions and type_for_path go through ZkfAllTypes, whose order is also the order of the filter
 * entries. A new kind needs an entry in that array and in both maps.
 */
#include "cad/zkf_file_types/zkf_file_types.h"

#include <boost/algorithm/string/predicate.hpp>

#include <map>

namespace Vyk::zkf {

namespace {

// Every kind, in the order of the filters; the plain file closes it.
constexpr int ZkfAllTypes[] = {line_planning, background, design_model,        annotation, vertical_model,
                               shift_model,   area,       contour_or_sounding, plain};

} // namespace

const std::string& extension_for_type(int type)
{
    // Built once; a function-local static is safe when threads race to the first use.
    static const std::map<int, std::string> extensions = {
        {line_planning, "zkfline"}, {background, "zkfback"},  {design_model, "zkfdes"},
        {annotation, "zkfanno"},    {vertical_model, "zkfvom"}, {shift_model, "zkfhom"},
        {area, "zkfarea"},          {contour_or_sounding, "zkfcont"},
    };
    static const std::string plainExtension = "zkf";
    // The lookup takes the whole value, not its bits: 3, which is 1 | 2, is no key and gets the
    // plain extension.
    const auto found = extensions.find(type);
    return found != extensions.end() ? found->second : plainExtension;
}

const std::string& description_for_type(int type)
{
    static const std::map<int, std::string> descriptions = {
        {line_planning, "Line Planning"},
        {background, "Background"},
        {design_model, "Design Model"},
        {annotation, "Annotation"},
        {vertical_model, "Vertical Model"},
        {shift_model, "Shift Model"},
        {area, "Area"},
        {contour_or_sounding, "Contour or Sounding"},
    };
    static const std::string plainDescription = "ZKF";
    const auto found = descriptions.find(type);
    return found != descriptions.end() ? found->second : plainDescription;
}

int type_for_path(const boost::filesystem::path& path)
{
    const std::string extension = path.extension().string();
    // The extension comes with its dot, so a size of 0 or 1 means no extension or a name that ends
    // in a dot.
    if (extension.size() <= 1)
        return plain;
    const std::string bare = extension.substr(1);
    for (const int type : ZkfAllTypes) {
        if (boost::algorithm::iequals(bare, extension_for_type(type)))
            return type;
    }
    return plain;
}

std::string filter_for_extension(const std::string& extension)
{
    return " (*." + extension + ")|*." + extension + "|";
}

std::string filter_for_type(int type)
{
    return filter_for_extension(extension_for_type(type));
}

std::string dialog_filter_for_type(int type, const std::string& description)
{
    return description + filter_for_type(type) + "|";
}

std::string filter_entries_for_types(int mask)
{
    std::string entries;
    for (const int type : ZkfAllTypes) {
        // A kind is listed when its bit is set: 4098 is 4096 | 2 and gives background, then plain.
        // Bits that belong to no kind add nothing.
        if ((mask & type) == type)
            entries += description_for_type(type) + " Files" + filter_for_type(type);
    }
    return entries;
}

std::string dialog_filter_for_types(int mask)
{
    return filter_entries_for_types(mask) + "|";
}

} // namespace Vyk::zkf
