/*
 * These tests drive a list of geoid and level models, and the single records in it, from two
 * sources: models installed in the library and a GEOIDMODELS file in the geoid folder. A test
 * first puts the source in place, then builds a CGeoidList or fills a CGeoidInfo by its Id,
 * because the lists under test are filled when they are constructed. The checks then walk the ids
 * or look at the records directly. The later tests go the other way: they insert user models into
 * the text, a document or the file, and read them back through the same classes.
 */
#include "geodesy_legacy/geoid_list.h"
#include "geodesy_legacy/tests/geoid_folder_fixture.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using legacy_test::geoid_folder_fixture;

// A small GEOIDMODELS file as the product ships it.
const char* const kGeoidModelsSample = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                                       "<GEOIDMODELS version=\"2\" date=\"2024-01-01\">\r\n"
                                       "\t<GeoidModel id=\"5\" status=\"enabled\">\r\n"
                                       "\t\t<ShortName>Short first</ShortName>\r\n"
                                       "\t\t<GeoidName>Geoid Five</GeoidName>\r\n"
                                       "\t\t<GeoidFile>five.gtx</GeoidFile>\r\n"
                                       "\t\t<FileOption>gtx</FileOption>\r\n"
                                       "\t\t<StDev>0.25</StDev>\r\n"
                                       "\t</GeoidModel>\r\n"
                                       "\t<GeoidModel id=\"6\" status=\"fixed\">\r\n"
                                       "\t\t<GeoidName><![CDATA[Fixed <six>]]></GeoidName>\r\n"
                                       "\t\t<GeoidFile>six.gtx</GeoidFile>\r\n"
                                       "\t</GeoidModel>\r\n"
                                       "\t<GeoidModel id=\"7\" status=\"disabled\">\r\n"
                                       "\t\t<GeoidName>Disabled seven</GeoidName>\r\n"
                                       "\t</GeoidModel>\r\n"
                                       "\t<!-- GEOID_LINES = 900 (user geoid models go above) -->\r\n"
                                       "\t<LevelModel id=\"1005\" status=\"disabled\">\r\n"
                                       "\t\t<GeoidName>Level five</GeoidName>\r\n"
                                       "\t\t<DataField>12abc</DataField>\r\n"
                                       "\t\t<Mask>-9999.5x</Mask>\r\n"
                                       "\t</LevelModel>\r\n"
                                       "\t<!-- LEVEL_LINES = 1900 (user level models go above) -->\r\n"
                                       "</GEOIDMODELS>\r\n";

// WriteModelsFile and ModelsFileText use the same file name, so a test can set the file's text,
// let a model save itself, and compare the exact bytes afterwards.
class GeoidModelList : public geoid_folder_fixture
{
protected:
    // Takes the list by non-const reference because GetNextId has no argument: the position of the
    // walk is kept in the list itself. The id 0 is a valid entry; just -1 ends the walk.
    static std::vector<int> Walk(CGeoidList& list)
    {
        std::vector<int> ids;
        // The cap of 100 turns a walk that fails to reach -1 into a failed comparison instead of a
        // hanging test.
        for (int id = list.GetFirstId(); id != -1 && ids.size() < 100; id = list.GetNextId())
            ids.push_back(id);
        return ids;
    }
    std::string WriteModelsFile(const std::string& text) { return WriteGeoidFile(CGeoidList::kFileName, text); }
    std::string ModelsFileText() const
    {
        // Opened as binary so that the "\r\n" of the sample and the "\n" of inserted lines are
        // compared as they are on disk. A file that can't be opened gives an empty string.
        std::ifstream in((geoid_ / CGeoidList::kFileName).string(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(GeoidModelList, WalksOfAnEmptyLibraryList)
{
    // With no models installed just the built-in records are left. The constructor arguments are
    // the kind (0 geoids, 1 levels, 2 both), the lowest id, the selected id or -1, and 1 to keep
    // usable models alone. From 1001 on, the level record 1000 drops out; from 2 on, the geoids 0
    // and 1 do.
    InstallGeoidModels({});
    CGeoidList both(2, 0, -1, 0);
    EXPECT_EQ(Walk(both), (std::vector<int>{0, 1, 900, 1900}));
    CGeoidList levels(1, 0, -1, 0);
    EXPECT_EQ(Walk(levels), (std::vector<int>{1000, 1900}));
    CGeoidList levelsFrom(1, 1001, -1, 1);
    EXPECT_EQ(Walk(levelsFrom), (std::vector<int>{1900}));
    CGeoidList geoids(0, 2, -1, 0);
    EXPECT_EQ(Walk(geoids), (std::vector<int>{900}));
    // Kind 3 matches neither list, so even the built-in records are absent and the walk ends at
    // once.
    CGeoidList other(3, 0, -1, 0);
    EXPECT_EQ(other.GetFirstId(), -1);
}

TEST_F(GeoidModelList, LibraryModelsBetweenTheBuiltIns)
{
    // This model reuses the id of a built-in record. The built-in one must win: the five geoids
    // are 0, 1, 5, 12 and 900, and the last still has its built-in short name.
    auto duplicate = GeoidModel(900, "Not the built-in", "x.gtx");
    InstallGeoidModels({GeoidModel(5, "Five", "five.gtx"), duplicate, GeoidModel(1005, "Level", ""),
                        GeoidModel(12, "Twelve", ""), GeoidModel(2500, "Out of range", "")});
    CGeoidList list(2, 0, -1, 0);
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 5, 12, 900, 1005, 1900}));
    ASSERT_EQ(list.GeoidModels.size(), 5u);
    EXPECT_STREQ(list.GeoidModels[4].ShortName, "ZKF Vertical Offset Model");

    // Selected 5: the fixed records and 5 stay; level models are untouched.
    CGeoidList selected(2, 0, 5, 0);
    EXPECT_EQ(Walk(selected), (std::vector<int>{0, 1, 5, 900, 1005, 1900}));
    // The three level records are 1000, 1005 and 1900. The walk over both kinds shows just the
    // last two, since it steps over the first level record.
    EXPECT_EQ(selected.LevelModels.size(), 3u);

    // Only usable: models whose file is missing go, models without a file stay.
    CGeoidList usable(2, 0, -1, 1);
    EXPECT_EQ(Walk(usable), (std::vector<int>{0, 1, 12, 900, 1005, 1900}));
    EXPECT_FALSE(usable.IsUsable(5));
    EXPECT_TRUE(usable.IsUsable(12));
    EXPECT_TRUE(usable.IsUsable(1005));
    EXPECT_FALSE(usable.IsUsable(2500));
    // The content doesn't matter here, one byte is enough: once five.gtx exists, a newly built
    // list counts model 5 as usable.
    WriteGeoidFile("five.gtx", "x");
    CGeoidList withFile(2, 0, -1, 1);
    EXPECT_TRUE(withFile.IsUsable(5));
    EXPECT_TRUE(IsHeightModelSourceAvailable());
}

TEST_F(GeoidModelList, ModelsFromTheFile)
{
    // Source 0 is the models file, and it counts as available once that file exists. Without it
    // the list lacks even the built-in records that the library source supplies.
    SetHeightModelSource(0);
    EXPECT_FALSE(IsHeightModelSourceAvailable());
    CGeoidList none(2, 0, -1, 0);
    EXPECT_EQ(none.GetFirstId(), -1);
    CGeoidInfo absent;
    // ReadFromXml looks the model up by the Id already set in the record, so the Id must be
    // assigned before the call.
    absent.Id = 5;
    EXPECT_FALSE(absent.ReadFromXml());

    WriteModelsFile(kGeoidModelsSample);
    EXPECT_TRUE(IsHeightModelSourceAvailable());
    CGeoidList all(2, 0, -1, 0);
    // Loading doesn't filter by status: the disabled model 7 is counted too. As its Id stays 0,
    // the walk further down ends in 0 where a 7 might be expected.
    ASSERT_EQ(all.GeoidModels.size(), 3u);
    ASSERT_EQ(all.LevelModels.size(), 1u);
    const CGeoidInfo& five = all.GeoidModels[0];
    EXPECT_EQ(five.Id, 5);
    EXPECT_EQ(five.Status, 1);
    EXPECT_STREQ(five.GeoidName, "Geoid Five");
    EXPECT_STREQ(five.ShortName, "Horizontal Datum"); // read out of order: not found
    // The file holds the word "gtx" and the record holds the number 28; saving translates it back.
    EXPECT_EQ(five.FileOption, 28);
    EXPECT_DOUBLE_EQ(five.StDev, 0.25);
    EXPECT_STREQ(five.GeoidFile, "five.gtx");
    EXPECT_STREQ(all.GeoidModels[1].GeoidName, "Fixed <six>");
    // A disabled geoid model is not found by id: Id and Status stay 0.
    EXPECT_EQ(all.GeoidModels[2].Id, 0);
    EXPECT_STREQ(all.GeoidModels[2].GeoidName, "Disabled seven");
    const CGeoidInfo& level = all.LevelModels[0];
    EXPECT_EQ(level.Id, 1005);
    EXPECT_EQ(level.Status, 2);
    // Numbers are read as far as they go and the rest is dropped: "12abc" gives 12 and "-9999.5x"
    // gives -9999.5.
    EXPECT_EQ(level.DataField, 12);
    EXPECT_DOUBLE_EQ(level.Mask, -9999.5);
    // The walk of both kinds steps over the first level record.
    EXPECT_EQ(Walk(all), (std::vector<int>{5, 6, 0}));

    // Only usable: the disabled ones go, and so does 5 (its file is missing);
    // the fixed 6 stays although its file is missing too.
    CGeoidList usable(2, 0, -1, 1);
    ASSERT_EQ(usable.GeoidModels.size(), 1u);
    EXPECT_EQ(usable.GeoidModels[0].Id, 6);
    EXPECT_TRUE(usable.LevelModels.empty());

    // Constructing from an id reads the same file. The disabled geoid 7 comes back with Id 0,
    // while the disabled level model 1005 is found.
    const CGeoidInfo byId(5);
    EXPECT_EQ(byId.Id, 5);
    EXPECT_STREQ(byId.GeoidName, "Geoid Five");
    EXPECT_EQ(CGeoidInfo(7).Id, 0);
    EXPECT_EQ(CGeoidInfo(1005).Id, 1005);
    CGeoidInfo tooHigh;
    tooHigh.Id = 1999;
    EXPECT_FALSE(tooHigh.ReadFromXml());

    // Not a document, or no root: nothing.
    for (const char* text : {"<GEOIDMODELS><GeoidModel id=\"5\">", "<OTHER><GeoidModel id=\"5\"/></OTHER>"}) {
        // The first text leaves its elements unclosed, the second is well formed but has another
        // root. Either way the load reports false and leaves the list empty.
        WriteModelsFile(text);
        CGeoidList broken(2, 0, -1, 0);
        EXPECT_TRUE(broken.GeoidModels.empty()) << text;
        EXPECT_FALSE(broken.LoadFromXml()) << text;
    }
}

TEST_F(GeoidModelList, UserModelsAreInsertedBeforeTheirMarker)
{
    CGeoidInfo geoid;
    // Ids decide whether and where a model is inserted: 150 goes before the geoid marker, 1150
    // before the level marker, and 250 is refused.
    geoid.Id = 150;
    geoid.GeoidName = "My Geoid";
    geoid.FileOption = 28;
    geoid.GeoidFile = "my.gtx";
    CString text = kGeoidModelsSample;
    ASSERT_TRUE(geoid.InsertModelText(text));
    const std::string inserted = text.Str();
    const std::size_t element = inserted.find("<!-- User created model \"My Geoid\" -->\n\t<GeoidModel id=\"150\" "
                                              "status=\"enabled\">\n\t\t<GeoidName>My Geoid</GeoidName>\n");
    ASSERT_NE(element, std::string::npos);
    // This text starts at the StDev line and runs into the marker, which proves that the new
    // element stands directly before it. Inserted lines end in "\n" although the sample uses
    // "\r\n".
    const std::size_t closing = inserted.find("\t\t<StDev>0.000</StDev>\n\t</GeoidModel>\n\t<!-- GEOID_LINES = 900");
    EXPECT_NE(closing, std::string::npos);
    EXPECT_LT(element, closing);
    EXPECT_NE(inserted.find("<FileOption>gtx</FileOption>"), std::string::npos);
    EXPECT_NE(inserted.find("<Mask>-999.000</Mask>"), std::string::npos);
    // The slice from the element's start to its StDev line covers the fields between them; a
    // DataField that was not set must not be written.
    EXPECT_EQ(inserted.substr(element, closing - element).find("DataField"), std::string::npos);

    CGeoidInfo level;
    level.Id = 1150;
    CString levelText = kGeoidModelsSample;
    ASSERT_TRUE(level.InsertModelText(levelText));
    EXPECT_NE(levelText.Find("\t</LevelModel>\n\t<!-- LEVEL_LINES = 1900"), -1);
    EXPECT_NE(levelText.Find("<LevelModel id=\"1150\" status=\"enabled\">"), -1);

    CGeoidInfo other;
    other.Id = 250;
    CString unchanged = kGeoidModelsSample;
    EXPECT_FALSE(other.InsertModelText(unchanged));
    EXPECT_STREQ(unchanged, kGeoidModelsSample);
    // An accepted id is not enough: without the marker there is no place to insert, and the text
    // must come back unchanged.
    CString noMarker = "<GEOIDMODELS></GEOIDMODELS>";
    EXPECT_FALSE(geoid.InsertModelText(noMarker));
    EXPECT_STREQ(noMarker, "<GEOIDMODELS></GEOIDMODELS>");
}

TEST_F(GeoidModelList, SavedModelsStayReadable)
{
    SetHeightModelSource(0);
    WriteModelsFile(kGeoidModelsSample);
    CGeoidInfo model;
    model.Id = 151;
    // Together the two names hold all five characters that XML escapes. They are escaped in the
    // elements but stay raw in the comment, where a parser doesn't interpret them.
    model.GeoidName = "A & B <x>";
    model.DatumName = "it's \"quoted\"";
    model.ShortName = "Short -- name";
    ASSERT_TRUE(model.Save());
    const std::string saved = ModelsFileText();
    EXPECT_NE(saved.find("<!-- User created model \"A & B <x>\" -->"), std::string::npos);
    EXPECT_NE(saved.find("<GeoidName>A &amp; B &lt;x&gt;</GeoidName>"), std::string::npos);
    EXPECT_NE(saved.find("<DatumName>it&apos;s &quot;quoted&quot;</DatumName>"), std::string::npos);

    // A fresh record with just its Id set, so the names checked below can come from the file
    // alone.
    CGeoidInfo back;
    back.Id = 151;
    ASSERT_TRUE(back.ReadFromXml());
    EXPECT_STREQ(back.GeoidName, "A & B <x>");
    EXPECT_STREQ(back.DatumName, "it's \"quoted\"");
    EXPECT_STREQ(back.ShortName, "Short -- name");
    CGeoidList list(0, 0, -1, 0);
    // The three geoids of the sample and the saved 151.
    EXPECT_EQ(list.GeoidModels.size(), 4u);

    // A "--" in the name must not end the comment.
    CGeoidInfo dashes;
    dashes.Id = 152;
    dashes.GeoidName = "a---b";
    ASSERT_TRUE(dashes.Save());
    // A space goes between neighbouring dashes, so "a---b" becomes "a- - -b". This changes the
    // comment alone; the name element keeps the real text, as the read below shows.
    EXPECT_NE(ModelsFileText().find("<!-- User created model \"a- - -b\" -->"), std::string::npos);
    back.Id = 152;
    ASSERT_TRUE(back.ReadFromXml());
    EXPECT_STREQ(back.GeoidName, "a---b");

    // Texts that need no escaping come out as before.
    CGeoidInfo plain;
    plain.Id = 153;
    plain.GeoidName = "Plain";
    // The file is read before Save, so inserting into this copy predicts the bytes that Save must
    // produce.
    CString expected = ModelsFileText().c_str();
    ASSERT_TRUE(plain.InsertModelText(expected));
    ASSERT_TRUE(plain.Save());
    EXPECT_EQ(ModelsFileText(), expected.Str());

    // Nothing to insert: false, file as it was.
    const std::string before = ModelsFileText();
    CGeoidInfo notUser;
    notUser.Id = 250;
    EXPECT_FALSE(notUser.Save());
    EXPECT_EQ(ModelsFileText(), before);
}

TEST_F(GeoidModelList, FailedWritesKeepTheOldFile)
{
    WriteModelsFile(kGeoidModelsSample);
    // The new text goes to a temporary file beside the list first: make that impossible.
    const auto blocker = geoid_ / (std::string(CGeoidList::kFileName) + ".tmp-" + std::to_string(::gettid()));
    // A directory that is not empty can't be opened as a file or replaced by one. The blocked name
    // contains the thread id, so SaveToXml has to run on this same thread.
    boost::filesystem::create_directories(blocker / "x");
    Forget(blocker);
    CGeoidInfo model;
    model.Id = 160;
    model.GeoidName = "Never written";
    EXPECT_FALSE(model.SaveToXml());
    EXPECT_EQ(ModelsFileText(), kGeoidModelsSample);

    // No file to read: false.
    boost::filesystem::remove(geoid_ / CGeoidList::kFileName);
    EXPECT_FALSE(model.SaveToXml());
}

TEST_F(GeoidModelList, ElementsAddedThroughTheDocument)
{
    CGeoidInfo model;
    model.Id = 1120;
    model.GeoidName = "A & B";
    model.FileOption = 42;
    model.Mask = -9999.0;
    CGeoidInfo other;
    // Id 12 is no user id, so AddModelElement refuses it just as InsertModelText refuses 250.
    other.Id = 12;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("GEOIDMODELS");
    EXPECT_TRUE(model.AddModelElement(root));
    EXPECT_FALSE(other.AddModelElement(root));
    // This path writes six decimals where the text path writes three, as in "-999.000". Both must
    // read back as the same number.
    EXPECT_STREQ(root.child("LevelModel").child_value("Mask"), "-9999.000000");
    EXPECT_EQ(root.child("LevelModel").child("DataField"), pugi::xml_node());
    std::ostringstream out;
    doc.save(out);
    SetHeightModelSource(0);
    WriteModelsFile(out.str());
    CGeoidInfo back;
    back.Id = 1120;
    ASSERT_TRUE(back.ReadFromXml());
    // No status was set on the model: a user model is written as enabled, which reads back as 1.
    EXPECT_EQ(back.Status, 1);
    EXPECT_STREQ(back.GeoidName, "A & B");
    EXPECT_EQ(back.FileOption, 42);
    EXPECT_DOUBLE_EQ(back.Mask, -9999.0);
}

} // namespace
