/*
 * Finds the WKT definition files in the resource folders of a model kind and turns each usable one
 * into a shared model object. Each public function only returns a closure, so no folder is read
 * until a list's load runs it. The closure calls scan, which asks the settings for folders, lists
 * each through definition_files and hands the text to the reader given for that model type. A file
 * that cannot be read or parsed costs only that one model, not the whole list.
 */
#include "geo2/wkt/model_initializers.h"

#include "core/vlog.h"
#include "core/text_file.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/wkt/wkt_units.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <set>

namespace Vyk::geo2 {

namespace {

constexpr std::uintmax_t largest_definition = 1024 * 1024;

struct definition_file
{
    std::string name;
    std::u16string path;
};

// The usable ".wkt" files of one folder, in name order.
std::vector<definition_file> definition_files(const std::u16string& folder)
{
    std::vector<definition_file> files;
    boost::system::error_code error;
    const boost::filesystem::path root = to_system_path(folder);
    // A folder that cannot be opened sets error at once and yields an empty list; a failure midway
    // ends the loop and keeps the files found so far.
    for (boost::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!wkt::iends_with(name, ".wkt"))
            continue;
        boost::system::error_code status_error;
        if (!boost::filesystem::is_regular_file(it->path(), status_error))
            continue;
        const auto size = boost::filesystem::file_size(it->path(), status_error);
        if (status_error || size > largest_definition)
            continue;
        files.push_back({name, from_utf8(it->path().string())});
    }
    // Directory order depends on the file system; sorting makes the scan order, and so which model
    // a first-match search finds, repeatable.
    std::sort(files.begin(), files.end(),
              [](const definition_file& a, const definition_file& b) { return a.name < b.name; });
    return files;
}

template <typename Model, typename Read>
std::vector<std::shared_ptr<const Model>> scan(const std::vector<std::int32_t>& kinds, Read read)
{
    std::vector<std::shared_ptr<const Model>> models;
    std::set<std::string> seen;
    for (const std::int32_t kind : kinds) {
        for (const auto& folder : settings::find_folders(kind)) {
            for (const auto& file : definition_files(folder)) {
                // The name is claimed before the file is read, so a file that then fails to parse
                // still hides its namesake in a later folder.
                if (!seen.insert(file.name).second)
                    continue;
                auto model = std::make_shared<Model>();
                try {
                    if (!read(*model, read_text_file(file.path)))
                        continue;
                } catch (const std::bad_alloc&) {
                    // bad_alloc derives from std::exception, so this handler has to stand first or
                    // the one below would log it and go on.
                    throw;
                } catch (const std::exception& failure) {
                    VLog::Print(VLog::Warning, "model definition %s dropped: %s", to_utf8(file.path).c_str(),
                                failure.what());
                    continue;
                }
                model->definition_path = to_utf8(file.path);
                models.push_back(std::move(model));
            }
        }
    }
    return models;
}

} // namespace

shift_model_list::initializer default_shift_models_initializer()
{
    return [] {
        return scan<shift_model_info>({2, 3}, [](shift_model_info& model, const std::string& text) {
            return model.parse(text);
        });
    };
}

geoid_model_list::initializer default_geoid_models_wkts_initializer()
{
    return [] {
        return scan<geoid_model_info>({1}, [](geoid_model_info& model, const std::string& text) {
            return model.set_definition(text);
        });
    };
}

} // namespace Vyk::geo2
