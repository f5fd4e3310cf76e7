/*
 * Prepares files and projects for the engine tests. FillEveryKind first has LoadTestDefinitions
 * write the attribute definitions into a TempFolder and load them, since values can be stored only
 * for defined attributes, and then fills the project in a fixed order. The ASSERT_ macros leave
 * only the helper they stand in, so a test that must stop after a failure has to check
 * HasFatalFailure itself.
 */
#pragma once
// Test support for the engine stand-in: a temporary folder and a project with
// every record kind, deleted records, three layers and attribute values.
#include "cad/engine/drawing_engine.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <string>

namespace engine_test {

namespace de = Vyk::drawing_engine;

// The object owns its folder and deletes it with all contents at the end of its life. Pass it by
// reference: a copy would delete the folder when it goes.
class TempFolder
{
public:
    TempFolder()
        : m_path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-engine-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        boost::system::error_code ignored;
        // A test may have taken away the rights to the folder, which would stop the removal. The
        // calls with an error code do not throw, as an exception leaving a destructor ends the
        // program.
        boost::filesystem::permissions(m_path, boost::filesystem::owner_all, ignored);
        boost::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const boost::filesystem::path& Path() const { return m_path; }

private:
    boost::filesystem::path m_path;
};

// Covers each of the four attribute types once; tests rely on the sizes 48 and 256.
inline const char* kTestDefinitions = R"({"format":"vyk-attribute-definitions","version":1,"sets":[
 {"name":"Point","attributes":[{"name":"Point","type":"buffer","size":48}]},
 {"name":"PointTML","attributes":[{"name":"kp","type":"double"},{"name":"setrec","type":"int32"}]},
 {"name":"HyperLink","attributes":[{"name":"hyperlink","type":"text","size":256}]}]})";

// Loads kTestDefinitions through a file in folder.
inline void LoadTestDefinitions(de::Context& c, const TempFolder& folder)
{
    const std::string path = folder.File("defs.adf");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs(kTestDefinitions, f);
        // The file is closed before loading so that the buffered text has reached it.
        std::fclose(f);
    }
    ASSERT_EQ(c.LoadAttribDefFile(path), de::kOk);
}

// Every record kind, two deleted records, layers "0", "LOCKED" (locked) and
// "HIDDEN" (invisible), values of every attribute type, settings changed.
inline void FillEveryKind(de::Context& c, const TempFolder& folder)
{
    LoadTestDefinitions(c, folder);
    std::int32_t locked = 0, hidden = 0, point = 0, rec = 0, p2 = 0, r2 = 0;
    ASSERT_EQ(c.NewLayer(3, 4, 0, 1, 1, 1, 0, "LOCKED", locked), de::kOk);
    ASSERT_EQ(c.NewLayer(5, 6, 0, 0, 0, 1, 0, "HIDDEN", hidden), de::kOk);
    ASSERT_EQ(c.NewPtRec(1.5, 2.5, de::kNoElevation, locked, 1, 0, point, rec), de::kOk);
    ASSERT_EQ(c.PutRecName(rec, 5, "P-One"), de::kOk);
    ASSERT_EQ(c.NewPtRec(10, 20, 30, 0, 0, 0, p2, r2), de::kOk);
    std::int32_t gone = 0, goneRec = 0;
    ASSERT_EQ(c.NewPtRec(7, 7, 7, 0, 0, 0, gone, goneRec), de::kOk);
    // A closed SET with a radius point: the first point comes again at the end and the negative
    // number marks the middle one.
    const std::int32_t elements[] = {point, -p2, point};
    std::int32_t set = 0, pline = 0, text = 0, block = 0, image = 0, extra = 0;
    ASSERT_EQ(c.NewSetRec(hidden, 2, 3, elements, set), de::kOk);
    const double pairs[] = {0, 0, 10, 0, 10, 10};
    ASSERT_EQ(c.NewPlineRec(0, 0, 3, pairs, pline), de::kOk);
    ASSERT_EQ(c.PlineSetHeader(pline, 2, 1500.0, 12.5), de::kOk);
    ASSERT_EQ(c.NewTextRec(1, 2, 3, 3.0, 0.0, 1.0, 0.0, 2, 0, 15, 0, 0, 0, 2, 0, 5, "Hello", text), de::kOk);
    ASSERT_EQ(c.NewBlockInsert(9, "ANCHOR", 0, 1, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, block), de::kOk);
    ASSERT_EQ(c.NewImage(1, 2, 3, 4, 1, 0, "/images/chart.tif", image), de::kOk);
    ASSERT_EQ(c.NewPlineRec(0, 0, 3, pairs, extra), de::kOk);
    // Deleted only now, so one tombstone lies between living records and the other at the end of
    // the list.
    ASSERT_EQ(c.DeleteRecs(goneRec), de::kOk);
    ASSERT_EQ(c.DeleteRecs(extra), de::kOk);
    ASSERT_EQ(c.PutDblAttrib("PointTML", "kp", rec, 1, 12.25), de::kOk);
    ASSERT_EQ(c.PutIntAttrib("PointTML", "setrec", rec, 1, set), de::kOk);
    ASSERT_EQ(c.PutStringAttrib("HyperLink", "hyperlink", set, 1, 256, "http://example.invalid/a"), de::kOk);
    unsigned char buffer[48];
    for (int i = 0; i < 48; ++i)
        buffer[i] = static_cast<unsigned char>(i * 5);
    ASSERT_EQ(c.PutAttribBuffer("Point", r2, 1, 48, buffer), de::kOk);
    ASSERT_EQ(c.SetRecInfo(text, 8, pline), de::kOk);
    // The settings from here on differ from those of a new project, so one lost on the way through
    // a file shows up in a comparison.
    ASSERT_EQ(c.SetUnitSettings({0.3048, 1, 2}, {69, 3, 4}, {"a", "b", "c", "d", "e", "f"}), de::kOk);
    ASSERT_EQ(c.SetUserSettings(1, 1), de::kOk);
    ASSERT_EQ(c.SetAppVersion(5, 700), de::kOk);
    ASSERT_EQ(c.SetLayerIsolate(1, hidden), de::kOk);
    ASSERT_EQ(c.SetCurrentLayer("locked"), de::kOk);
    ASSERT_EQ(c.SetGridSettings(3, de::GridSettings{{1, 2, 3, 4, 5, 6}, 1}), de::kOk);
}

} // namespace engine_test
