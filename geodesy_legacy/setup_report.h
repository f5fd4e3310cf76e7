#pragma once
// What a program says about the geodetic set-up it received: one line that
// names it, or the piece that keeps its transformer from converting.
#include "platform/mfc/cstring.h"

class CDatumTrafo;
struct GeodeticSetup;

// "survey datum <name> (<ellipsoid>), projection <name> (the project's own,
// else the type's), to WGS 84 by
// <transformation>, chart datum <model>[ <offset> m]". Never fails.
CString DescribeGeodeticSetup(const GeodeticSetup& setup);

// Empty when the transformer, set up from its reference setup, converts;
// else what is missing, in one line: the survey datum's ellipsoid without
// axes, the grid files of the datum shift or the spheroid list its NADCON or
// HARN grid attaches by (the transformer then runs the Helmert step of the
// shift's parameters instead).
CString FindGeodeticSetupProblem(const CDatumTrafo& trafo);

// True when the survey datum (slot 0) has an ellipsoid the transformer can
// build: a > 1 and 1/f > 0, as the setup builder requires.
bool HasSurveyEllipsoid(const GeodeticSetup& setup);
