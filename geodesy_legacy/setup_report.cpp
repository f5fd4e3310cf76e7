/*
 * Puts a geodetic setup into words: a one-line summary of its datum, projection, link to WGS 84
 * and chart datum, or the reason why a transformer cannot convert with it. The search for a
 * problem goes in order: the survey ellipsoid is tested first, and the shift's grid files are
 * looked at only when the ellipsoid has axes and the transformer reports its shift as unusable.
 * The names come from the setup text functions, which supply a placeholder for a missing name.
 */
#include "geodesy_legacy/setup_report.h"

#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/geodetic_messages.h"
#include "geodesy_legacy/geodetic_setup.h"
#include "geodesy_legacy/grid_shifts.h"
#include "geodesy_legacy/setup_texts.h"
#include "geodesy_legacy/spheroid_list.h"

namespace setup_report_detail {

constexpr int kNoSurveyEllipsoidMessage = 43021;

// The first line of a message of several.
CString FirstLine(const CString& text)
{
    // The newline itself is dropped: "a\nb" gives "a". A text without one comes back whole.
    const int end = text.Find('\n');
    return end < 0 ? text : text.Left(end);
}

// What keeps the shift of the WGS 84 link from using its grid.
CString ShiftGridProblem(const GeodeticSetup& setup)
{
    // The index counts from 1 and the slots from 0, so index 2 reads transformation slot 1.
    const int slot = setup.GetWgs84Index() - 1;
    const DatumTransformationRecord t = setup.GetTransformation(slot);
    int type = -1;
    CString file1, file2;
    // A negative result means the model gave no files, so they are taken from the record's shift
    // type. The tests below use whichever type was settled on here.
    if (GetShiftGridFileNames(t.shiftModelId, type, file1, file2) < 0) {
        type = t.shiftType;
        FixedShiftFiles(type, file1, file2);
    }
    CString message;
    FindShiftAndGeoidFiles(t.shiftModelId, type, file1, file2, nullptr, message, 2);
    if (!message.IsEmpty())
        return FirstLine(message);
    CString text;
    // NADCON and HARN grids attach by the spheroid codes of the list file.
    if ((type == 2 || type == 3) && !CSpheroidList::FileExists()) {
        text.Format("the spheroid list %s was not found for the grid of shift model %d", CSpheroidList::kFileName,
                    t.shiftModelId);
        return text;
    }
    text.Format("the grid of shift model %d (%s) cannot be used", t.shiftModelId,
                GetSetupTransformationName(setup, slot).GetString());
    return text;
}

} // namespace setup_report_detail

bool HasSurveyEllipsoid(const GeodeticSetup& setup)
{
    // Both comparisons are strict, so a record of zeros fails, and so does a sphere stored with
    // 1/f = 0.
    const DatumRecord survey = setup.GetDatum(0);
    return survey.GetAxis() > 1.0 && survey.GetInvFlattening() > 0.0;
}

CString DescribeGeodeticSetup(const GeodeticSetup& setup)
{
    CString text;
    // The project's own name of its projection, else the type's.
    const CString projection = setup.GetName().IsEmpty() ? GetSetupProjectionName(setup, nullptr) : setup.GetName();
    text.Format("survey datum %s (%s), projection %s", GetSurveyDatumName(setup).GetString(),
                GetSetupSpheroidName(setup, 0).GetString(), projection.GetString());
    const int wgs84 = setup.GetWgs84Index();
    if (wgs84 > 0)
        text += ", to WGS 84 by " + GetSetupTransformationName(setup, wgs84 - 1);
    text += ", chart datum " + GetSetupHeightModelName(&setup);
    const double offset = setup.GetChartDatumModel().GetFixedOffset();
    // A zero offset is left out; 1.5 is appended as " 1.500 m".
    if (offset != 0.0) {
        CString metres;
        metres.Format(" %.3f m", offset);
        text += metres;
    }
    return text;
}

CString FindGeodeticSetupProblem(const CDatumTrafo& trafo)
{
    const GeodeticSetup& setup = trafo.GetReferenceSetup();
    // A missing ellipsoid is reported ahead of any grid trouble, with the stored names to show
    // which record is meant.
    if (!HasSurveyEllipsoid(setup)) {
        const DatumRecord survey = setup.GetDatum(0);
        CString text;
        text.Format("%s (datum '%s', ellipsoid '%s' without axes)",
                    GetGeodeticMessage(setup_report_detail::kNoSurveyEllipsoidMessage).GetString(),
                    survey.GetName().GetString(), survey.GetEllipsoidName().GetString());
        return text;
    }
    if (!trafo.IsShiftUsable())
        return setup_report_detail::ShiftGridProblem(setup);
    return CString();
}
