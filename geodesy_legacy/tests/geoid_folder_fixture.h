#pragma once
// A fixture for the height models: the geodesy library's geoid list filled
// from the test's own models, a "Geoid" folder in the first data folder for
// model files and GEOIDMODELS.xml, and the height-model source put back.
#include "geo2/catalogue/model_source.h"
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/items/datum_ellipsoid.h"
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/tests/legacy_test_support.h"
#include "settings/data_folders.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace legacy_test {

class geoid_folder_fixture : public geodesy_library_fixture
{
protected:
    void SetUp() override
    {
        geodesy_library_fixture::SetUp();
        SetHeightModelSource(1);
        std::string folder;
        GetDataFolderPath(27, folder, true, false);
        std::replace(folder.begin(), folder.end(), '\\', '/');
        geoid_ = boost::filesystem::path(folder) / "Geoid";
        boost::filesystem::create_directories(geoid_);
    }
    void TearDown() override
    {
        SetHeightModelSource(1);
        boost::system::error_code ignored;
        for (const auto& file : created_)
            boost::filesystem::remove_all(file, ignored);
        geodesy_library_fixture::TearDown();
    }

    // The library's geoid list holds exactly these models.
    static void InstallGeoidModels(std::vector<Vyk::geo2::grid_model_parameters> models)
    {
        Vyk::geo2::model_snapshot snapshot;
        for (auto& model : models) {
            const std::int32_t id = model.vyk_id();
            snapshot.emplace_back(id, std::move(model));
        }
        Vyk::geo2::install_model_sources(std::make_shared<Vyk::geo2::in_memory_model_source>(std::move(snapshot), true),
                                         nullptr);
    }
    // A gtx geoid model on WGS 84.
    static Vyk::geo2::grid_model_parameters GeoidModel(int id, const std::string& name, const std::string& file)
    {
        Vyk::geo2::grid_model_parameters model;
        model.set_vyk_id(id, false);
        model.set_name(name);
        model.set_file_name(file, false);
        model.set_file_format(9, false);
        model.set_interpolation(0, false);
        model.set_source_ellipsoid(Vyk::geo2::datum_ellipsoid::wgs_84(), false);
        return model;
    }

    // Writes <Geoid>/<name> and returns its path as the file system sees it.
    std::string WriteGeoidFile(const std::string& name, const std::string& bytes)
    {
        const auto file = geoid_ / name;
        std::ofstream(file.string(), std::ios::binary) << bytes;
        created_.push_back(file);
        return file.string();
    }
    void Forget(const boost::filesystem::path& path) { created_.push_back(path); }

    boost::filesystem::path geoid_;
    std::vector<boost::filesystem::path> created_;
};

// Little-endian bytes of values, for header files.
template <typename T>
void AppendLittle(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
void AppendBig(std::string& bytes, T value)
{
    const auto* raw = reinterpret_cast<const char*>(&value);
    for (std::size_t i = sizeof value; i-- > 0;)
        bytes += raw[i];
}

} // namespace legacy_test
