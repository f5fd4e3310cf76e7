#pragma once
// Survey-line groups: a group beside a CAD line that names the line (klsi),
// keeps the display settings of its survey line as JSON (klst) and holds KP
// marks along it, a tick ("Line_<km>") and a flag ("Flag_<km>") at every
// interval of KP. Every mark carries klsi, which keeps it out of the survey
// lines of a line file.
#include "cad/model/cad_primitive.h"
#include "survey/survey_line.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
} // namespace Json

namespace Vyk::cad {

inline constexpr std::uint32_t klst_key = zkf::tag("klst");

struct survey_line_settings
{
    // The id of the CAD line the marks follow; never read from JSON.
    std::int32_t source_primitive_id = -1;
    // 3 puts the marks left of the direction of travel, anything else right.
    std::int32_t alignment = 3;
    double interval = 1000.0;     // metres of KP between marks
    std::optional<double> min_mp; // first KP, else the line's start KP
    std::optional<double> max_mp; // last KP, else the line's end KP
    std::int32_t line_length = 10;
    std::int32_t line_style = 0;
    double line_width = 0.001;
    color line_color{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t flag_type = 0; // 0 a square flag, else a single point
    float flag_text_size = 12.0f;
    std::int32_t flag_resolution = 2; // decimals of the flag's label
    std::int32_t flag_length = 30;
    color flag_text_color{0.0f, 0.0f, 0.0f, 1.0f};
    color flag_fill_color{0.0f, 0.0f, 0.0f, 0.0f};
    bool flag_text_rotation = false;
};

// The JSON object of a record: colours as 0xAARRGGBB (each channel the float,
// clamped to [0, 1], times 255 truncated), the text size as a truncated
// integer, min_mp and max_mp only when present. Never fails but for bad_alloc.
::Json::Value survey_line_settings_to_json(const survey_line_settings& settings);

// A record from a JSON object; a missing key reads as 0, 0.0, false or colour
// (0, 0, 0, 0), while min_mp, max_mp (present only as numbers) and the source
// id keep their defaults. Throws ::Json::LogicError for a member of the wrong
// type or a value that is not an object.
survey_line_settings survey_line_settings_from_json(const ::Json::Value& object);

// True when g holds the integer klsi and the text klst. Never fails.
bool is_survey_line_group(const group& g);

// The records of klst (one object or an array of them), each with the group's
// klsi (0 when absent) as source id. Throws Vyk::Json::Parse_error for an
// empty, absent or invalid klst and as survey_line_settings_from_json.
std::vector<survey_line_settings> read_survey_line_settings(const group& g);

// The settings of every top-level child of root that holds klst and whose
// klsi (-1 when absent) matches source's id. Throws as
// read_survey_line_settings.
std::vector<survey_line_settings> find_survey_line_settings(const group& root, const primitive& source);

// The tick and the flag at kp on line (a survey line with sections; a KP
// beyond its ends is extrapolated). Never fail but for std::bad_alloc.
std::unique_ptr<line> make_kp_tick(double kp, CSurveyLine& line, const survey_line_settings& settings);
std::unique_ptr<area> make_kp_flag(double kp, CSurveyLine& line, const survey_line_settings& settings);

// The most KP marks (tick and flag pairs) one range may make.
inline constexpr int kMaxKpMarks = 1000000;

// Appends a tick and a flag per interval from the smaller to the larger end of
// the KP range to target's children; none when interval is not above 0.
// False when source gives no survey line. Throws std::length_error, appending
// nothing, when the range would make more than kMaxKpMarks marks (or its ends
// are not finite); otherwise never fails but for bad_alloc.
bool add_survey_line_marks(const line& source, group& target, const survey_line_settings& settings);

// A survey-line group for source named name: a copy of the first top-level
// child of existing with that name whose klsi is source's id, else a new
// group; settings are added to its klst and their marks to its children.
// Nothing when source's id is not the settings' source id. Throws
// Vyk::Json::Parse_error for an invalid klst in the copied group.
std::optional<group> make_survey_line_group(const line& source, const survey_line_settings& settings,
                                            const std::string& name, const group* existing = nullptr);

// Rebuilds the marks of every top-level survey-line group of root from the
// CAD lines its settings name; a group without settings keeps its children,
// one whose source is missing or no line loses them. Throws as
// read_survey_line_settings and add_survey_line_marks, leaving every group
// as it was.
void regenerate_survey_line_groups(group& root);

} // namespace Vyk::cad
