#pragma once
// Survey lines and drawing records in both directions, the session's line
// sources on drawing projects (line files and wing lines) and the survey-line
// transformation applied to drawing records.
#include "cad/drawing/tm_project_file.h"
#include "survey/session_line_sources.h"
#include "survey/survey_line.h"

#include <cstdint>

class CSurveyLineTransformation;

namespace Vyk::cad {

// A new record for the line on the project's current layer (a POINT for a
// point line, else a SET); its number, or -1. The project path becomes the
// line's file path.
int WriteLineToDrawing(const CSurveyLine& line, CTMProjectFile& project);
// Moves the points of an existing record to the line; false when the record's
// segment count differs from the line's section count.
bool UpdateDrawingRecordFromLine(const CSurveyLine& line, CTMProjectFile& project, std::int32_t record);
// True when the line has at least one section. Colour indexes outside the
// 16-colour palette are taken modulo 16 (negative ones are black).
bool ReadLineFromDrawing(CTMProjectFile& project, std::int32_t record, CSurveyLine& line);
bool LineToSegmentRecords(const CSurveyLine& line, TMSegmentRecord* records, int count);
bool LineFromSegmentRecords(const TMSegmentRecord* records, int count, CSurveyLine& line);

// The palette colour of an engine colour index.
Vyk::color DrawingColour(std::int32_t index);

// One object serves every thread: each call opens and ends its own project.
class CDrawingLineSources : public ISessionLineFileReader, public IWingLineBuilder
{
public:
    std::vector<CSurveyLine> ReadZkfLines(const CString& path,
                                          const CSurveyLineTransformation* transformation) override;
    bool ReadDrawingLines(const CString& path, std::vector<CSurveyLine>& lines) override;
    bool BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& wingLine) override;
};

} // namespace Vyk::cad

namespace Vyk::cad {

// The record (or the segment records) re-measured through the transformation
// and written back; false when the transformation has no settings or no valid
// helper, or when a step fails.
bool TransformDrawingRecord(CSurveyLineTransformation& transformation, CTMProjectFile& project, std::int32_t record,
                            bool force);
bool TransformVertexRecords(CSurveyLineTransformation& transformation, TMSegmentRecord* records, int count, bool force);

} // namespace Vyk::cad
