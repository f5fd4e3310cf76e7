#pragma once
// The data of one drawing project of the engine stand-in: what the project
// file holds. Plain values, copyable (a copy is an undo snapshot) and
// comparable (tests compare a model with the one read back).
//
// Records are numbered from 1 and stored at index number - 1; a deleted record
// stays as a tombstone (kind 0), so a number is never given twice in the life
// of a project. Point numbers are separate: each POINT record holds its own,
// and pointRecords maps a point number to its record (0 = none).
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vyk::drawing_engine {

// Record kinds, and the kind mask bit of each (bit k for kind k).
enum RecordKind : std::int32_t {
    kDeleted = 0,
    kPoint = 1,
    kPline = 3,
    kText = 4,
    kSet = 5,
    kTable = 7,
    kAttribute = 8,
    kBlock = 10,
};
inline constexpr std::int32_t kEveryKindMask = 1983;
inline constexpr double kNoElevation = -9.99e29;

// Field sizes, without the terminating zero of the callers' buffers.
inline constexpr std::size_t kMaxRecordName = 80;
inline constexpr std::size_t kMaxLayerName = 16;
inline constexpr std::size_t kPointNameSlot = 17;
inline constexpr std::size_t kMaxText = 4000;
inline constexpr std::size_t kMaxPath = 4096;
inline constexpr std::size_t kMaxAttributeName = 255;
inline constexpr std::int32_t kMaxAttributeSize = 65536;
inline constexpr std::int32_t kViewCount = 5;

struct Record
{
    std::int32_t kind = kDeleted;
    std::int32_t layer = 0;
    std::int32_t colour = 0; // info3 of the record information
    std::int32_t info4 = 0;
    std::int32_t link = 0;
    std::int32_t info6 = 0;
    std::int32_t info7 = 0;
    std::int32_t flags = 0;       // without the selected bit, which follows the selection
    std::int32_t view = 0;        // the view (0 .. 4) the record was created in
    std::int32_t pointNumber = 0; // POINT only
    std::string name;             // at most kMaxRecordName bytes
    std::string text;             // TEXT contents, BLOCK name, POINT name slot
    // POINT: x y z. PLINE: x1 y1 x2 y2 ... of the control points.
    std::vector<double> coords;
    // SET: the signed point numbers (negative: radius point).
    std::vector<std::int32_t> elements;
    // PLINE: station, elevation. TEXT: its seven values. BLOCK: x y z and six
    // values. POINT: the five label values.
    std::array<double, 9> reals{};
    // PLINE: header value. TEXT: its four values, two more and the colour it
    // was given. BLOCK: five values. POINT: the six label values.
    std::array<std::int32_t, 6> ints{};

    bool operator==(const Record&) const = default;
};

// Values 3 .. 11 of a layer: colour, colour2, value 5, link flag, visible,
// locked, value 9, value 10, value 11.
struct Layer
{
    std::string name; // at most kMaxLayerName bytes, unique without regard to case
    double value1 = 0.0;
    double value2 = 0.0;
    std::array<std::int32_t, 9> values{};

    bool operator==(const Layer&) const = default;
};
inline constexpr std::size_t kLayerColour = 0;
inline constexpr std::size_t kLayerColour2 = 1;
inline constexpr std::size_t kLayerVisible = 4;
inline constexpr std::size_t kLayerLocked = 5;

enum class AttributeType : std::int32_t { Double = 0, Int32 = 1, Text = 2, Buffer = 3 };

struct AttributeDefinition
{
    std::string name;
    AttributeType type = AttributeType::Double;
    std::int32_t size = 8; // bytes; a text keeps at most size - 1 of them

    bool operator==(const AttributeDefinition&) const = default;
};

struct AttributeSet
{
    std::string name;
    std::vector<AttributeDefinition> attributes;

    bool operator==(const AttributeSet&) const = default;
};

// Attribute values are kept by set and attribute name (interned in
// attributeNames), so definitions loaded later map onto them by name and
// values of sets a definition file lacks survive.
struct AttributeKey
{
    std::int32_t set = 0; // index into attributeNames
    std::int32_t record = 0;
    std::int32_t attribute = 0; // index into attributeNames
    std::int32_t element = 1;

    auto operator<=>(const AttributeKey&) const = default;
};

struct AttributeValue
{
    AttributeType type = AttributeType::Double;
    double number = 0.0;
    std::int32_t integer = 0;
    std::string bytes; // text or buffer

    bool operator==(const AttributeValue&) const = default;
};

struct Image
{
    std::string path;
    std::array<double, 4> values{};
    std::int32_t mode = 0;
    std::int32_t view = 0;

    bool operator==(const Image&) const = default;
};

struct GridSettings
{
    std::array<double, 6> values{};
    std::int32_t state = 0;

    bool operator==(const GridSettings&) const = default;
};

struct Settings
{
    // GetUnitSettings / SetUnitSettings: three doubles, three int32, six texts.
    std::array<double, 3> unitReals{1.0, 0.0, 0.0};
    std::array<std::int32_t, 3> unitInts{77, 0, 0};
    std::array<std::string, 6> unitTexts{};
    std::map<std::int32_t, std::int32_t> userSettings;
    std::array<std::int32_t, 3> maxObjects{9999999, 9999999, 500};
    std::array<std::int32_t, 2> appVersion{0, 0};
    std::array<double, 3> linkReals{};
    std::array<std::int32_t, 10> linkInts{};
    std::array<std::string, 4> linkTexts{};
    std::array<double, 3> contourReals{};
    std::array<std::int32_t, 13> contourInts{};
    std::array<std::string, 3> contourTexts{};
    double displayReal = 0.0;
    // The eleventh display value (ints[9]) is the point symbol size.
    std::array<std::int32_t, 14> displayInts{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    std::array<GridSettings, kViewCount> grids{};
    std::int32_t currentLayer = 0;
    std::int32_t isolateOn = 0;
    std::int32_t isolateLayer = -1;

    bool operator==(const Settings&) const = default;
};

struct ProjectModel
{
    ProjectModel();

    Settings settings;
    std::vector<Layer> layers; // layer 0 always exists
    std::vector<AttributeSet> attributeSets;
    std::vector<std::string> attributeNames;
    std::map<AttributeKey, AttributeValue> attributeValues;
    std::vector<Record> records;            // record n at index n - 1
    std::vector<std::int32_t> pointRecords; // point number -> record, index 0 unused
    std::int32_t highestPoint = 0;          // the highest point number ever given
    std::vector<Image> images;

    bool operator==(const ProjectModel&) const = default;

    // Index of a name in attributeNames, added when missing.
    std::int32_t InternName(const std::string& name);
    // -1 when the name was never interned.
    std::int32_t FindName(const std::string& name) const;
};

// The layer 0 of a new project: visible, colour 7.
Layer DefaultLayerZero();

} // namespace Vyk::drawing_engine
