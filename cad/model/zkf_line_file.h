#pragma once
// The survey lines of a ZKF line file (bare or inside an XBC container). Every
// group under the file's top group is a line group; its named points, lines
// and areas become point lines, lines and routes. Marks (primitives with
// klsi) and unnamed primitives give none.
#include "platform/mfc/cstring.h"
#include "survey/survey_line.h"

#include <vector>

class CSurveyLineTransformation;

namespace Vyk::cad {

// Each line carries path as its file path, the primitive's name, its id as
// record number and its lcol (else the line group's, else opaque black). In a
// line group whose wkte is "WGS84" points give no line and an area gives the
// vertices of the first polyline of its first ring, each moved by
// transformation->TransformPoint when transformation is given. Throws only
// std::bad_alloc: a read error (a missing file included) ends the reading, is
// logged, and the lines of the line groups read in full before it are
// returned.
std::vector<CSurveyLine> read_zkf_line_file(const CString& path, const CSurveyLineTransformation* transformation);

} // namespace Vyk::cad
