/*
 * Creates records, layers and listings through CTMProjectFile and checks them by reading back,
 * partly through the same class and partly from the engine context underneath it. The fixture
 * gives each test a new project held in memory, so records count from 1 in order of creation and
 * several tests name them by literal number. Its helpers create points, polylines and SETs
 * directly in the engine and hand back record numbers, which the calls under test then take. Two
 * settings lie outside the project, the prompt callback and a code page environment variable, and
 * are reset after each test.
 */
#include "cad/drawing/drawing_messages.h"
#include "cad/drawing/tm_project_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

namespace de = Vyk::drawing_engine;

// A scratch project (nothing on disk) with the shipped attribute definitions
// and the SURVEYLINES layer as layer 1.
class DrawingRecordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Vyk::drawing::SetProgramFolder("");
        // project is a member and is constructed before SetUp runs, so these checks look at the
        // outcome of its constructor. A fatal failure here makes gtest skip the test body, which
        // would otherwise fail in many places for one cause.
        ASSERT_EQ(project.GetLastStatus(), 0);
        ASSERT_TRUE(project.AttributeDefinitionsLoaded());
    }
    void TearDown() override
    {
        // The prompt is held outside project and the environment variable belongs to the process,
        // so either would carry over into the next test. DeletingLayers installs a callback that
        // refers to a local vector; if one of its assertions ends the test early, this reset is
        // what drops that callback.
        Vyk::drawing::SetDrawingPrompt({});
        unsetenv("VYK_ANSI_CODEPAGE");
    }
    de::Context& engine() { return project.Engine(); }
    std::int32_t Point(double x, double y, std::int32_t layer = 0, const char* name = "")
    {
        std::int32_t n = 0, r = 0;
        // The engine hands back two identifiers: n, the point number by which a SET lists its
        // points, and r, the record number that the project calls take. The helper returns r; the
        // two drift apart as soon as other kinds of record exist.
        EXPECT_EQ(engine().NewPtRec(x, y, 0.0, layer, 0, 0, n, r), 0);
        if (name[0] != '\0') {
            EXPECT_TRUE(project.SetRecordName(r, name));
        }
        return r;
    }
    std::int32_t Pline(std::vector<double> pairs, std::int32_t layer = 0)
    {
        std::int32_t r = 0;
        // pairs holds x and y alternately, so the vertex count is half its size: {0, 0, 3, 4}
        // gives 4 / 2 = 2 vertices.
        EXPECT_EQ(engine().NewPlineRec(layer, 0, static_cast<std::int32_t>(pairs.size() / 2), pairs.data(), r), 0);
        return r;
    }
    // A SET of n new points on a line; its points carry setrec.
    std::int32_t Set(int n, std::int32_t layer = 0)
    {
        // Both identifiers are kept because NewSetRec wants point numbers while
        // PutPointAttributeValues wants record numbers.
        std::vector<std::int32_t> numbers;
        std::vector<std::int32_t> records;
        for (int i = 0; i < n; ++i) {
            std::int32_t number = 0, record = 0;
            EXPECT_EQ(engine().NewPtRec(10.0 * i, 0.0, 0.0, layer, 0, 0, number, record), 0);
            numbers.push_back(number);
            records.push_back(record);
        }
        std::int32_t set = 0;
        EXPECT_EQ(engine().NewSetRec(layer, 0, n, numbers.data(), set), 0);
        // setrec can be written only now, since the SET's record number does not exist until its
        // points do. With n = 2 in an empty project the points are records 1 and 2 and the SET is
        // record 3.
        for (const std::int32_t r : records)
            EXPECT_TRUE(project.PutPointAttributeValues(r, 0, 0, 0, set, 0, 0));
        return set;
    }
    // Reads the stored string from the engine, because TMRecordInfo.name shows no more than its
    // first 80 bytes and could not reveal a text that was cut.
    std::string Text(std::int32_t record)
    {
        std::array<std::int32_t, 4> ints{};
        std::array<double, 7> reals{};
        std::string text;
        EXPECT_EQ(engine().GetTextRec(record, 5000, ints, reals, text), 0);
        return text;
    }

    CTMProjectFile project{nullptr, true, false, true};
};

TEST_F(DrawingRecordsTest, TextNameIsItsStartAndWritingBackKeepsTheWholeText)
{
    // The letter changes exactly at the 80-byte limit, so a name cut one byte late would end in a
    // b.
    const std::string hundred = std::string(80, 'a') + std::string(20, 'b');
    ASSERT_TRUE(project.NewText(1, 2, 3, hundred.c_str(), 0));
    // With nothing deleted so far, the object count right after a creation is the number of the
    // new record.
    const std::int32_t record = project.GetObjectCount();
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(record, info));
    EXPECT_EQ(info.type, de::kText);
    EXPECT_EQ(std::string(info.name), std::string(80, 'a'));

    info.layer = 1; // a dialog changing only the layer
    ASSERT_TRUE(project.PutRecordInfo(record, info));
    // info.name held only the 80 a's when it was written back. PutRecordInfo has to see that this
    // is still the start of the stored text and leave the text alone; storing the name as it
    // stands would lose the 20 b's.
    EXPECT_EQ(Text(record), hundred);
    TMRecordInfo moved{};
    ASSERT_TRUE(project.GetRecordInfo(record, moved));
    EXPECT_EQ(moved.layer, 1);

    // A name that differs from the stored start counts as an edit and replaces the whole text, so
    // no tail of b's may remain behind it.
    std::strcpy(info.name, "renamed");
    ASSERT_TRUE(project.PutRecordInfo(record, info));
    EXPECT_EQ(Text(record), "renamed");
}

TEST_F(DrawingRecordsTest, ATextLongerThanTheOldBufferComesBackWhole)
{
    const std::string text(3999, 'x');
    ASSERT_TRUE(project.NewText(0, 0, 0, text.c_str(), 0));
    TMRecordInfo info{};
    // The text is the first record of a new project, hence number 1. Reading the info and writing
    // it back untouched must leave all 3999 characters in place.
    ASSERT_TRUE(project.GetRecordInfo(1, info));
    ASSERT_TRUE(project.PutRecordInfo(1, info));
    EXPECT_EQ(Text(1), text);
}

TEST_F(DrawingRecordsTest, HyperlinkIsWrittenOnlyWhenGivenOrToClearOne)
{
    const std::int32_t plain = Point(0, 0);
    const std::int32_t linked = Point(1, 1);
    // The link is written through the engine, so it exists before PutRecordInfo has been called
    // and the two points differ in nothing else but position.
    ASSERT_EQ(engine().PutStringAttrib("HyperLink", "hyperlink", linked, 1, 256, "http://x"), 0);
    std::int32_t setIndex = project.GetAttributeSetIndex(CTMProjectFile::kSetHyperLink);

    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(plain, info));
    EXPECT_STREQ(info.hyperlink, "");
    ASSERT_TRUE(project.PutRecordInfo(plain, info));
    // Starting at -1 makes sure that the 0 expected below was written by RecHasAttribute. Writing
    // back an empty link on a record without one must not create an empty attribute.
    std::int32_t has = -1;
    ASSERT_EQ(engine().RecHasAttribute(setIndex, plain, has), 0);
    EXPECT_EQ(has, 0);

    TMRecordInfo withLink{};
    ASSERT_TRUE(project.GetRecordInfo(linked, withLink));
    EXPECT_STREQ(withLink.hyperlink, "http://x");
    // The same empty string has a different effect here: this record does carry a link, so
    // PutRecordInfo has to clear it.
    withLink.hyperlink[0] = '\0';
    ASSERT_TRUE(project.PutRecordInfo(linked, withLink));
    ASSERT_TRUE(project.GetRecordInfo(linked, withLink));
    EXPECT_STREQ(withLink.hyperlink, "");
}

TEST_F(DrawingRecordsTest, PolylineSegmentsAndControlPoints)
{
    const std::int32_t two = Pline({0, 0, 3, 4});
    // The start distance of 1000 reads back as kp 1.0, so kps are thousandths of the drawing unit.
    // The segment from (0, 0) to (3, 4) is 5 long, which gives an end kp of 1 + 5 / 1000 = 1.005.
    ASSERT_EQ(engine().PlineSetHeader(two, 0, 1000.0, de::kNoElevation), 0);
    TMSegmentRecord first{};
    ASSERT_TRUE(project.GetPolylineSegment(two, first, 1));
    EXPECT_DOUBLE_EQ(first.startKp, 1.0);
    EXPECT_DOUBLE_EQ(first.endKp, 1.005);
    EXPECT_EQ(first.startZ, 0.0); // no elevation reads as 0
    EXPECT_EQ(first.endX, 3.0);

    // Index 2 is the last vertex and has no successor. It is still accepted and gives a segment of
    // no length, whose two kps are both the start kp 1.0 and not the 1.005 reached at the end of
    // segment 1. Indexes 0 and 3 fall outside 1 .. 2 and are refused.
    TMSegmentRecord last{};
    ASSERT_TRUE(project.GetPolylineSegment(two, last, 2));
    EXPECT_EQ(last.endX, last.startX);
    EXPECT_EQ(last.endY, last.startY);
    EXPECT_DOUBLE_EQ(last.startKp, 1.0);
    EXPECT_DOUBLE_EQ(last.endKp, 1.0);
    TMSegmentRecord none{};
    EXPECT_FALSE(project.GetPolylineSegment(two, none, 0));
    EXPECT_FALSE(project.GetPolylineSegment(two, none, 3));

    // A PLINE keeps at least two vertices, so this deletion fails and changes nothing. Once an
    // insertion has raised the count to 3, the same kind of call succeeds.
    EXPECT_FALSE(project.DeletePolylineCp(two, 1));
    EXPECT_EQ(project.GetVertexCount(two), 2);
    ASSERT_TRUE(project.InsertPolylineCp(two, 2));
    EXPECT_EQ(project.GetVertexCount(two), 3);
    EXPECT_TRUE(project.DeletePolylineCp(two, 2));
    // -1 marks a record that does not exist, which keeps it apart from a real count.
    EXPECT_EQ(project.GetVertexCount(99), -1);

    const std::int32_t three = Pline({0, 0, 3, 4, 3, 8});
    std::vector<TMSegmentRecord> segments;
    // Three vertices make two segments: the array leaves out the zero-length entry that
    // GetPolylineSegment gives for the last vertex. Position 1 in the vector holds segment index
    // 2, as segment indexes count from 1.
    ASSERT_EQ(project.GetPolylineSegmentArray(three, segments), 2);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].index, 2);
    EXPECT_EQ(segments[1].endY, 8.0);

    TMSegmentRecord moved = segments[0];
    moved.startX = -1;
    // The elevation belongs to the whole PLINE: a startZ of 7 given with segment 1 is read back
    // below from segment 2.
    moved.startZ = 7;
    ASSERT_TRUE(project.MovePolylineSegment(three, moved, 1));
    double x = 0, y = 0;
    ASSERT_EQ(engine().PlineGetCp(three, 1, x, y), 0);
    EXPECT_EQ(x, -1.0);
    ASSERT_TRUE(project.GetPolylineSegment(three, moved, 2));
    EXPECT_EQ(moved.startZ, 7.0);

    // After reversing, vertex 1 is the former last one, (3, 8).
    ASSERT_TRUE(project.ReversePolyline(three));
    ASSERT_EQ(engine().PlineGetCp(three, 1, x, y), 0);
    EXPECT_EQ(y, 8.0);
}

TEST_F(DrawingRecordsTest, SegmentArrayOfAPointIsRefusedWithAMessage)
{
    const std::int32_t point = Point(0, 0, 0, "P1");
    std::vector<TMSegmentRecord> segments;
    // The refusal empties nothing but the result: 0 is returned and the reason goes into the
    // project's message, built from the record's name and its number 1.
    EXPECT_EQ(project.GetPolylineSegmentArray(point, segments), 0);
    EXPECT_TRUE(segments.empty());
    EXPECT_EQ(project.GetMessage(), "Current record P1 (1) is not a PLINE");

    const std::int32_t single = Pline({5, 5});
    // One vertex has no segment, so a valid PLINE can return 0 too. The return value alone does
    // not tell a refused record from one without segments.
    EXPECT_EQ(project.GetPolylineSegmentArray(single, segments), 0);
    EXPECT_TRUE(segments.empty());
}

TEST_F(DrawingRecordsTest, DuplicateDeleteAndLink)
{
    const std::int32_t point = Point(0, 0);
    const int copy = project.DuplicateRecord(point);
    // The copy is a record of its own with a higher number, so it outlives the deletion of its
    // source on the next line.
    EXPECT_GT(copy, point);
    ASSERT_TRUE(project.DeleteRecord(point));
    // A deleted number no longer names a record: the call returns -1 and leaves a nonzero status.
    EXPECT_EQ(project.DuplicateRecord(point), -1);
    EXPECT_NE(project.GetLastStatus(), 0);

    // Layer 1 holds a point then a PLINE and a SET; layer 0 the records to link.
    Point(0, 0, 1);
    const std::int32_t pline = Pline({0, 0, 1, 1}, 1);
    Set(2, 1);
    // Linking a layer to itself is refused, and the link of 0 read below shows that no record was
    // touched before the refusal.
    EXPECT_FALSE(project.LinkLayerRecords(0, 0, -1));
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(copy, info));
    EXPECT_EQ(info.link, 0);
    EXPECT_FALSE(project.LinkLayerRecords(-1, 1, -1));
    // With -1 as target record the call picks one on layer 1 itself. It passes over the point,
    // although that has the lowest number there, and takes the PLINE that comes before the SET.
    ASSERT_TRUE(project.LinkLayerRecords(0, 1, -1));
    ASSERT_TRUE(project.GetRecordInfo(copy, info));
    EXPECT_EQ(info.link, pline);
    EXPECT_FALSE(project.LinkLayerRecords(0, 1, copy)); // not on layer 1

    const std::int32_t target = 42;
    EXPECT_FALSE(project.SetRecordLink(nullptr, &target));
    // SetRecordLink changes the struct in memory: info.link becomes 42 although no record 42
    // exists, and nothing is looked up in the project. A null info is refused.
    ASSERT_TRUE(project.SetRecordLink(&info, &target));
    EXPECT_EQ(info.link, 42);
}

TEST_F(DrawingRecordsTest, PointsWithAttributesReadAndWrite)
{
    TMRecordInfo info{};
    // Layer -1 stands for the current layer. NewPointRecord writes the layer it used back into
    // info, which is why info.layer reads 1 after the call.
    info.layer = -1;
    std::strcpy(info.name, "SP1");
    TMPointRecord point{};
    point.x = 10;
    point.y = 20;
    point.z = 3;
    point.kp = 1.5;
    point.attr2 = 9;
    const int record = project.NewPointRecord(info, point);
    ASSERT_GT(record, 0);
    EXPECT_EQ(info.layer, project.GetCurrentLayerIndex());
    EXPECT_EQ(info.layer, 1);

    TMRecordInfo readInfo{};
    TMPointRecord read{};
    ASSERT_TRUE(project.GetPointRecordXyz(record, readInfo, read));
    EXPECT_STREQ(readInfo.name, "SP1");
    EXPECT_EQ(readInfo.layer, 1);
    EXPECT_EQ(read.record, record);
    EXPECT_EQ(read.y, 20.0);
    EXPECT_EQ(read.kp, 1.5);
    EXPECT_EQ(read.attr2, 9.0);

    TMRecordInfo search{};
    search.layer = 1;
    std::strcpy(search.name, "sp1");
    point.x = 11;
    // The name is matched without regard to case, so "sp1" on layer 1 finds SP1. With the last
    // argument true the match is reused and moved, here from x = 10 to x = 11; with false, as
    // below, a new record is made in spite of the match.
    EXPECT_EQ(project.FindOrNewPointRecord(search, point, true), record);
    ASSERT_TRUE(project.GetPointXyz(record, read));
    EXPECT_EQ(read.x, 11.0);
    EXPECT_GT(project.FindOrNewPointRecord(search, point, false), record);
}

TEST_F(DrawingRecordsTest, NewPointsGivesEveryNumberInOrder)
{
    std::vector<double> x(25), y(25), z(25, 1.0);
    for (int i = 0; i < 25; ++i) {
        x[i] = i;
        y[i] = 2.0 * i;
    }
    std::vector<std::int32_t> numbers(25, 0), records(25, 0);
    // Both output arrays must have room for the full count, as each new point fills one entry in
    // numbers and one in records.
    ASSERT_EQ(project.NewPoints(x.data(), y.data(), z.data(), 25, numbers.data(), records.data(), 0), 25);
    for (int i = 0; i < 25; ++i) {
        ASSERT_EQ(numbers[i], i + 1);
        std::int32_t record = 0;
        // Looking the record up by point number proves that the two arrays run in step: entry i of
        // both belongs to input point i.
        ASSERT_EQ(engine().PtNum2PtRec(numbers[i], record), 0);
        EXPECT_EQ(record, records[i]);
        double px = 0, py = 0, pz = 0;
        ASSERT_EQ(engine().GetPtXyz(numbers[i], px, py, pz), 0);
        EXPECT_EQ(px, x[i]);
    }
    // A count of 0 is no error and creates nothing.
    EXPECT_EQ(project.NewPoints(x.data(), y.data(), z.data(), 0, numbers.data(), records.data(), 0), 0);
    EXPECT_EQ(project.NewPointsOnLayer(x.data(), y.data(), z.data(), 12, 1), 12);
}

TEST_F(DrawingRecordsTest, NamesAndSimpleRecords)
{
    // Record types and search kinds are two numberings that must not be mixed: 1 is POINT as a
    // record type but Line as a search kind, and 0 is undefined as a type but Point as a kind.
    // Unknown values come back with their number in the text.
    struct Case
    {
        std::int32_t kind;
        const char* record;
        const char* search;
    };
    for (const Case& c : {Case{1, "POINT", "Line"}, Case{2, "Undefined Type (2)", "Route"},
                          Case{10, "BLOCK", "Undefined Type (10)"}, Case{0, "Undefined Type (0)", "Point"}}) {
        EXPECT_EQ(CTMProjectFile::GetRecordTypeName(c.kind), c.record);
        EXPECT_EQ(CTMProjectFile::GetSearchKindName(c.kind), c.search);
    }

    const std::int32_t point = Point(0, 0);
    // Blanks at both ends are removed before the cut to 80 bytes. The 100 letters then leave 40
    // n's and 40 m's; cutting first would count the two leading blanks and keep just 38 m's.
    const std::string hundred = "  " + std::string(40, 'n') + std::string(60, 'm') + " \t";
    ASSERT_TRUE(project.SetRecordName(point, hundred.c_str()));
    EXPECT_EQ(project.GetRecordName(point), (std::string(40, 'n') + std::string(40, 'm')).c_str());

    const int before = project.GetObjectCount();
    // A radius of 0 and an empty text are refused, and the unchanged object count shows that no
    // half-made record stays behind.
    EXPECT_FALSE(project.NewCircle(0, 0, 0.0, 0));
    EXPECT_FALSE(project.NewText(0, 0, 0, "", 0));
    EXPECT_EQ(project.GetObjectCount(), before);
    ASSERT_TRUE(project.NewCircle(5, 6, 2.0, 0));
    double radius = 0;
    // A circle is stored as a PLINE with a single vertex and a radius, so the PLINE calls read it.
    // It is the first record after before, hence before + 1.
    ASSERT_EQ(engine().PlineGetRadius(before + 1, radius), 0);
    EXPECT_EQ(radius, 2.0);
    EXPECT_EQ(project.GetVertexCount(before + 1), 1);

    ASSERT_TRUE(project.NewPoint(1, 1, 0, 3.0, true, 0)); // the point and its circle
    // The circle above took before + 1, so the point and its own circle bring the count to before
    // + 3.
    EXPECT_EQ(project.GetObjectCount(), before + 3);
    ASSERT_TRUE(project.NewTwoPointPline(0, 0, 1, 1, "L1", -1));
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(project.GetObjectCount(), info));
    EXPECT_STREQ(info.name, "L1");
    EXPECT_EQ(info.layer, 1);

    ASSERT_TRUE(project.NewText(7, 8, 9, "T", 0));
    TMPointRecord at{};
    ASSERT_TRUE(project.GetTextPosition(project.GetObjectCount(), at));
    EXPECT_EQ(at.z, 9.0);
    // The position is given for TEXT records; a POINT is refused although it has coordinates.
    EXPECT_FALSE(project.GetTextPosition(point, at));

    ASSERT_TRUE(project.NewImage("C:\\maps\\a.tif", 1, 2, 3, 4));
    CStringArray images;
    ASSERT_EQ(project.GetImageNames(images), 1);
    EXPECT_EQ(images[0], "C:\\maps\\a.tif");
}

TEST_F(DrawingRecordsTest, BlockInsertNamesAreCutTo59Bytes)
{
    TMRecordInfo info{};
    info.type = de::kBlock;
    info.layer = 0;
    const std::string seventy(70, 'B');
    std::strcpy(info.name, seventy.c_str());
    TMPointRecord at{};
    at.x = 4;
    at.y = 5;
    // With true a new record is made, and its number comes back in info.record, which the read
    // below relies on.
    ASSERT_TRUE(project.PutBlockInsert(info, true, &at));
    TMRecordInfo read{};
    TMPointRecord readAt{};
    ASSERT_TRUE(project.GetBlockInsertInfo(info.record, read, &readAt));
    // Block names are cut to 59 bytes, shorter than the 80 allowed for record names: of the 70
    // B's, 11 are lost.
    EXPECT_EQ(std::string(read.name), std::string(59, 'B'));
    EXPECT_EQ(readAt.y, 5.0);
    EXPECT_EQ(project.GetBlockName(read), std::string(59, 'B').c_str());

    std::strcpy(read.name, "other");
    // With false the call rewrites the record named by read.record, and a null position is
    // accepted. The type has to be BLOCK, so the same call fails once read.type is changed to
    // TEXT.
    ASSERT_TRUE(project.PutBlockInsert(read, false, nullptr));
    EXPECT_EQ(project.GetBlockName(read), "other");
    read.type = de::kText;
    EXPECT_FALSE(project.PutBlockInsert(read, false, nullptr));
}

TEST_F(DrawingRecordsTest, NamesCutInUtf8KeepWholeCharacters)
{
    // 65001 is the code page number of UTF-8, in which the two bytes C3 A9 form one character. The
    // variable stays set until TearDown.
    setenv("VYK_ANSI_CODEPAGE", "65001", 1);
    // 15 ASCII bytes and a two-byte character straddling byte 16.
    const std::string name = std::string(15, 'L') + "\xC3\xA9" + "x";
    // Layer names hold 16 bytes. After the 15 L's the C3 would be byte 16 and the A9 byte 17, so a
    // plain cut would leave half a character; the name has to step back to 15 bytes.
    const int layer = project.AddLayer(name.c_str());
    EXPECT_EQ(project.GetLayerName(layer), std::string(15, 'L').c_str());
    const std::int32_t point = Point(0, 0);
    // The same rule at the 80-byte limit of record names: 79 r's and a two-byte character make 81
    // bytes, and the whole character goes.
    ASSERT_TRUE(project.SetRecordName(point, (std::string(79, 'r') + "\xC3\xA9").c_str()));
    EXPECT_EQ(project.GetRecordName(point), std::string(79, 'r').c_str());
}

// ---- Layers ------------------------------------------------------------------------------

TEST_F(DrawingRecordsTest, FindingAddingAndIsolatingLayers)
{
    // Layer names are found without regard to case.
    EXPECT_EQ(project.GetLayerIndex("surveylines"), 1);
    const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
    const int added = project.AddLayer(twenty.c_str());
    EXPECT_EQ(project.GetLayerName(added), "ABCDEFGHIJKLMNOP");
    // The 20 letters must be cut to 16 before the search for an existing layer. Otherwise the long
    // name would not match the stored one and a second layer would be made; the count of 3 is
    // layer 0, SURVEYLINES and this one.
    EXPECT_EQ(project.AddLayer(twenty.c_str()), added);
    EXPECT_EQ(project.GetLayerCount(), 3);

    project.AddLayer("L3");
    project.AddLayer("L4");
    ASSERT_EQ(project.GetLayerCount(), 5);
    ASSERT_TRUE(project.IsLayerVisible(1));
    // Isolates layer 4. The other layers then report as not visible, but their own visible setting
    // is kept: layer 1 shows again once the isolation is cleared.
    ASSERT_TRUE(project.SetLayerProperties(4, 3, 3, true, false, true, false));
    EXPECT_EQ(project.GetIsolatedLayer(), 4);
    for (int layer = 0; layer < 4; ++layer)
        EXPECT_FALSE(project.IsLayerVisible(layer)) << layer;
    EXPECT_TRUE(project.IsLayerVisible(4));

    TMLayerInfo info{};
    info.layer = 4;
    ASSERT_TRUE(project.GetLayerInfo(info));
    EXPECT_TRUE(info.isolated);
    // Writing isolated = 0 through PutLayerInfo does not end the isolation; ClearLayerIsolation
    // does so below. Code that edits layer info must not count on this field to release it.
    info.isolated = 0;
    ASSERT_TRUE(project.PutLayerInfo(info));
    EXPECT_EQ(project.GetIsolatedLayer(), 4);
    EXPECT_EQ(project.ClearLayerIsolation(), 0);
    EXPECT_EQ(project.GetIsolatedLayer(), -1);
    EXPECT_TRUE(project.IsLayerVisible(1));
    ASSERT_TRUE(project.SetLayerVisible(1, false));
    EXPECT_FALSE(project.IsLayerVisible(1));
}

TEST_F(DrawingRecordsTest, LayerPropertiesAndTheCurrentLayer)
{
    // A second colour of -1 means the same as the first, so both read back as 5.
    ASSERT_TRUE(project.SetLayerColours(1, 5, -1));
    TMLayerInfo info{};
    info.layer = 1;
    ASSERT_TRUE(project.GetLayerInfo(info));
    EXPECT_EQ(info.colour, 5);
    EXPECT_EQ(info.colour2, 5);
    EXPECT_STREQ(info.name, "SURVEYLINES");
    EXPECT_TRUE(info.current);
    EXPECT_FALSE(info.dtmLinked);
    EXPECT_EQ(project.GetLayerColour(1), 5);

    Point(0, 0, 1);
    Pline({0, 0, 1, 1}, 1);
    ASSERT_TRUE(project.GetLayerInfo(info));
    // The point and the PLINE make 2: objects of different types are counted together.
    EXPECT_EQ(info.objectCount, 2);

    ASSERT_TRUE(project.SetLayerLocked(1, true));
    EXPECT_TRUE(project.IsLayerLocked(1));
    // Success is 0 here but true for SetLayerLocked two lines up, so the two results must not be
    // tested alike.
    EXPECT_EQ(project.SetLayerLinkFlag(1, true), 0);
    EXPECT_TRUE(project.IsLayerLinkFlagSet(1));

    EXPECT_EQ(project.SetCurrentLayerByName("0"), 0);
    EXPECT_EQ(project.GetCurrentLayerIndex(), 0);
    // An unknown name gives -1, whereas the index 9, out of range on the next line, falls back to
    // the SURVEYLINES layer 1 even though layer 0 was current.
    EXPECT_EQ(project.SetCurrentLayerByName("missing"), -1);
    EXPECT_EQ(project.SetCurrentLayerIndex(9), 1);
    EXPECT_EQ(project.MakeSurveyLinesLayerCurrent(), 1);
    ASSERT_TRUE(project.SetCurrentLayerByIndex(0));
    EXPECT_EQ(project.GetCurrentLayerIndex(), 0);
}

TEST_F(DrawingRecordsTest, DeletingLayers)
{
    project.AddLayer("L2");
    project.AddLayer("L3");
    Point(0, 0, 0);
    const std::int32_t onTwo = Point(1, 1, 2);
    const std::int32_t onThree = Point(2, 2, 3);

    std::vector<std::string> asked;
    // The callback notes each question and answers yes. It holds a reference to asked, so it must
    // be removed before that vector goes out of scope.
    Vyk::drawing::SetDrawingPrompt([&](const CString& text) {
        asked.emplace_back(text.GetString());
        return true;
    });
    // Layer 0 loses its objects but stays, which the question says and the unchanged count of 4
    // confirms.
    ASSERT_TRUE(project.DeleteLayer(0, true));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)");
    EXPECT_EQ(project.GetLayerCount(), 4);
    EXPECT_EQ(project.CountLayerRecords("0", -1), 0);

    // Deleting a layer closes the gap in the numbering: L3 moves from index 3 to 2, and the
    // records on it must follow, or onThree would point at a layer that is gone. Layer indexes
    // held by a caller are stale after this call.
    ASSERT_TRUE(project.DeleteLayer(2, true));
    EXPECT_EQ(asked.back(), "Layer L2 will be deleted, inclusive all objects");
    EXPECT_EQ(project.GetLayerCount(), 3);
    EXPECT_EQ(project.GetLayerName(2), "L3");
    EXPECT_FALSE(project.IsValidRecord(onTwo));
    TMRecordInfo info{};
    ASSERT_TRUE(project.GetRecordInfo(onThree, info));
    EXPECT_EQ(info.layer, 2);

    Vyk::drawing::SetDrawingPrompt({});
    // Without a callback the question counts as cancelled. The call still returns true, so true
    // does not prove that the layer was deleted.
    EXPECT_TRUE(project.DeleteLayerByName("L3", true)); // Cancel: nothing deleted
    EXPECT_EQ(project.GetLayerCount(), 3);
    EXPECT_FALSE(project.DeleteLayer(-1, false));
    // With false no question is asked, so the deletion goes ahead although no callback is set. The
    // name is again matched without regard to case.
    EXPECT_TRUE(project.DeleteLayerByName("l3", false));
    EXPECT_EQ(project.GetLayerCount(), 2);
    EXPECT_FALSE(project.IsValidRecord(onThree));
}

TEST_F(DrawingRecordsTest, LayerLists)
{
    CTMProjectFile oneLayer(nullptr, false, false, false);
    Vyk::ListSinkItems combo;
    combo.AddString("stale");
    // True leaves out layer 0, the one layer this project has. The list is emptied even when
    // nothing is added, so the stale entry goes.
    EXPECT_EQ(oneLayer.FillLayerComboBox(combo, true), 0);
    EXPECT_EQ(combo.GetCount(), 0);

    EXPECT_EQ(project.FillLayerComboBox(combo, false), 2);
    EXPECT_EQ(combo.Items()[1].text, "SURVEYLINES");
    // The item data carries the layer index, which a caller needs when layer 0 is left out and
    // list positions no longer equal indexes.
    EXPECT_EQ(combo.Items()[1].data, 1u);
    Vyk::ListWindowItems list;
    EXPECT_EQ(project.FillLayerListBox(list, true), 1);
    EXPECT_EQ(list.Items()[0].text, "SURVEYLINES"); // no terrain models: never " (linked)"
    // Redrawing is switched off once for the whole filling and has to be on again at the end.
    EXPECT_EQ(list.RedrawOffCount(), 1);
    EXPECT_TRUE(list.Redraw());

    CStringArray names;
    CDWordArray indexes;
    EXPECT_EQ(project.GetLayerNames(names, indexes, false), 2);
    EXPECT_EQ(names[0], "0");
    EXPECT_EQ(indexes[1], 1u);
}

TEST_F(DrawingRecordsTest, CountingAndSelecting)
{
    Point(0, 0, 1);
    Point(1, 0, 1);
    const std::int32_t single = Set(2, 1);
    Set(4, 1);
    Set(4, 0);
    Pline({0, 0, 1, 1}, 1);

    // Layer 1 holds 2 loose points and SETs of 2 and 4 points. Without SET points the count is 2,
    // with them 2 + 2 + 4 = 8, and a null layer name adds the 4 points of the SET on layer 0,
    // giving 12.
    EXPECT_EQ(project.CountPoints("SURVEYLINES", false, false), 2);
    EXPECT_EQ(project.CountPoints("SURVEYLINES", true, false), 8);
    EXPECT_EQ(project.CountPoints(nullptr, true, false), 12);
    // Two points make one segment and four make three, so the SET of 2 is the single one here and
    // the SETs of 4 are the multi-segment ones.
    EXPECT_EQ(project.CountSingleSegmentSets("SURVEYLINES", false), 1);
    EXPECT_EQ(project.CountMultiSegmentSets("SURVEYLINES", false), 1);
    EXPECT_EQ(project.CountMultiSegmentSets(nullptr, false), 2);
    EXPECT_EQ(project.CountLayerRecords("SURVEYLINES", 3), 2);
    EXPECT_EQ(project.CountLayerRecords("SURVEYLINES", 1), 1);
    EXPECT_EQ(project.SelectLayerRecordsInView("SURVEYLINES", 3).size(), 2u);

    ASSERT_TRUE(project.SetRecordName(single, "Line A"));
    EXPECT_EQ(project.FindSetByName("Line A", nullptr), single);
    // SET names are compared with case, unlike layer names.
    EXPECT_EQ(project.FindSetByName("line a", nullptr), -1);

    ASSERT_TRUE(project.SetLayerVisible(1, false));
    // The last argument restricts the count to visible layers, so hiding the layer brings the same
    // question from 2 down to 0.
    EXPECT_EQ(project.CountPoints("SURVEYLINES", false, true), 0);
    EXPECT_EQ(project.CountSingleSegmentSets("SURVEYLINES", true), 0);
}

// ---- Listings -------------------------------------------------------------------------------

TEST_F(DrawingRecordsTest, EmptyListsShowOnePlaceholderAndAreDisabled)
{
    for (const int kind : {2, -1}) {
        Vyk::ListWindowItems combo;
        // The result is the number of records found, 0, while the list still holds one line.
        // Callers have to go by the result or the disabled state and not by GetCount, or they
        // would take the placeholder for a record.
        EXPECT_EQ(project.FillComboBox(combo, kind, true), 0);
        ASSERT_EQ(combo.GetCount(), 1);
        EXPECT_EQ(combo.Items()[0].text, " No Route found");
        EXPECT_EQ(combo.Selection(), 0);
        EXPECT_FALSE(combo.Enabled());

        Vyk::ListWindowItems list;
        EXPECT_EQ(project.FillListBox(list, kind, true), 0);
        EXPECT_EQ(list.Items()[0].text, " No Route found");
        EXPECT_FALSE(list.Enabled());
    }
}

TEST_F(DrawingRecordsTest, RecordsListedBySearchKind)
{
    Point(0, 0, 0, "Free"); // record 1
    Point(1, 1, 0);         // record 2, unnamed
    Set(2, 1);              // points 3, 4, SET 5
    Set(4, 1);              // points 6 .. 9, SET 10
    const std::int32_t seventh = 7;
    ASSERT_TRUE(project.SetRecordName(10, "Route 1"));

    CStringArray names;
    CDWordArray records;
    ASSERT_EQ(project.CollectRecordNames(names, records, 0, false), 1); // points of a SET are left out
    EXPECT_EQ(names[0], "Free");
    ASSERT_EQ(project.CollectRecordNames(names, records, 0, true), 2);
    // An unnamed record is described by its layer name and its record number, padded to four
    // places. The final true is what lets unnamed records in.
    EXPECT_EQ(names[1], "noname (layer=0) (rec=   2)");
    // Kind 1 takes SETs of one segment and kind 2 those with several, so SET 5 with two points and
    // SET 10 with four fall into different lists.
    ASSERT_EQ(project.CollectRecordNames(names, records, 1, true), 1);
    EXPECT_EQ(names[0], "noname (layer=SURVEYLINES) (rec=   5)");
    ASSERT_EQ(project.CollectRecordNames(names, records, 2, false), 1);
    EXPECT_EQ(records[0], 10u);
    // Kind -1 lists both SETs and no loose point; 99 lists every record of the project.
    EXPECT_EQ(project.CollectRecordNames(names, records, -1, true), 2);
    EXPECT_EQ(project.CollectRecordNames(names, records, 99, true), project.GetObjectCount());

    // An unnamed SET numbered 7.
    CTMProjectFile other(nullptr, true, false, true);
    std::int32_t numbers[2] = {};
    for (int i = 0; i < 6; ++i) {
        std::int32_t r = 0;
        // The index i % 2 keeps overwriting the two entries, which end up with the last two point
        // numbers. The six points take records 1 to 6, so the SET becomes record 7.
        ASSERT_EQ(other.Engine().NewPtRec(i, 0, 0, 1, 0, 0, numbers[i % 2], r), 0);
    }
    std::int32_t set = 0;
    ASSERT_EQ(other.Engine().NewSetRec(1, 0, 2, numbers, set), 0);
    ASSERT_EQ(set, seventh);
    Vyk::ListWindowItems combo;
    ASSERT_EQ(other.FillComboBox(combo, 1, true), 1);
    EXPECT_EQ(combo.Items()[0].text, "noname (layer=SURVEYLINES) (rec=   7)");
    EXPECT_EQ(combo.Items()[0].data, 7u);
    EXPECT_TRUE(combo.Enabled());
}

TEST_F(DrawingRecordsTest, ListControlColumnsAndRows)
{
    Set(3, 1);
    // The three points are records 1 to 3, so the SET is record 4.
    ASSERT_TRUE(project.SetRecordName(4, "R"));
    Vyk::ListControlItems control(400);
    control.InsertColumn(0, "old", 10);
    control.InsertItem(0, "old", 0);
    // The old column and row must be gone afterwards. Of the control's width of 400, the name
    // column gets 240 (60%) and the layer column 140 (35%).
    ASSERT_EQ(project.FillListCtrl(control, 2, true, false), 1);
    EXPECT_TRUE(control.FullRowSelect());
    ASSERT_EQ(control.Columns().size(), 2u);
    EXPECT_EQ(control.Columns()[0].title, "Route");
    EXPECT_EQ(control.Columns()[0].width, 240);
    EXPECT_EQ(control.Columns()[1].title, "Layer");
    EXPECT_EQ(control.Columns()[1].width, 140);
    ASSERT_EQ(control.Rows().size(), 1u);
    EXPECT_EQ(control.Rows()[0].texts[0], "R");
    EXPECT_EQ(control.Rows()[0].texts[1], "SURVEYLINES");
    EXPECT_EQ(control.Rows()[0].data, 4u);
    EXPECT_TRUE(control.Enabled());

    // Here -1 lists every record, points included, unlike CollectRecordNames, where it gives SETs.
    // Without the layer column the one left is 480 wide, 120% of the control.
    ASSERT_EQ(project.FillListCtrl(control, -1, false, true), project.GetObjectCount());
    ASSERT_EQ(control.Columns().size(), 1u);
    EXPECT_EQ(control.Columns()[0].title, "Undefined Type (-1)");
    EXPECT_EQ(control.Columns()[0].width, 480);
}

TEST_F(DrawingRecordsTest, RecordSummaries)
{
    TMRecordInfo info{};
    info.layer = 0;
    std::strcpy(info.name, "P");
    TMPointRecord point{};
    point.x = 3;
    point.y = 4;
    point.kp = 0.25;
    point.radius1 = 50;
    const int record = project.NewPointRecord(info, point);
    TMRecordSummary summary{};
    ASSERT_TRUE(project.GetRecordSummary(record, summary));
    // project was constructed with a null file name, and this is the path a summary then shows.
    EXPECT_STREQ(summary.path, "Template.pro");
    EXPECT_STREQ(summary.name, "P");
    EXPECT_EQ(summary.kind, 0);
    EXPECT_EQ(summary.marker, -1);
    // A point has one position and one kp, so start and end must agree in both.
    EXPECT_EQ(summary.startX, summary.endX);
    EXPECT_EQ(summary.startY, 4.0);
    EXPECT_EQ(summary.startY, summary.endY);
    EXPECT_EQ(summary.startKp, 0.25);
    EXPECT_EQ(summary.startKp, summary.endKp);
    EXPECT_EQ(summary.radius, 50.0);
    EXPECT_EQ(summary.record, record);

    ASSERT_TRUE(project.NewText(0, 0, 0, "T", 0));
    TMRecordSummary text{};
    // TEXT records have no summary.
    EXPECT_FALSE(project.GetRecordSummary(project.GetObjectCount(), text));

    const std::int32_t set = Set(4, 1);
    TMRecordSummary route{};
    ASSERT_TRUE(project.GetRecordSummary(set, route));
    EXPECT_EQ(route.kind, 2);
    EXPECT_EQ(route.marker, 0);
    EXPECT_EQ(route.count, 4);
    // The four points lie at x = 0, 10, 20 and 30. The summary's end is that of the first segment,
    // 10, not of the SET, while count covers all 4 vertices.
    EXPECT_EQ(route.endX, 10.0);
}

TEST_F(DrawingRecordsTest, NearestObjectUsesTheViewWindowTolerance)
{
    Point(0, 0);
    std::int32_t found = -1;
    // The view window is all zero until a view sets it: only an exact hit counts.
    EXPECT_TRUE(project.FindNearestObject(0, 0, found, 0));
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(project.FindNearestObject(0.5, 0, found, 0));
    // A miss overwrites the earlier hit with 0, so found cannot be used to keep the last object.
    EXPECT_EQ(found, 0);
}

} // namespace
