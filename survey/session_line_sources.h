#pragma once
// What a session needs from the drawing side: the lines of a line file (ZKF
// or drawing project) and the wing line of a main line. The CAD library
// provides the real ones; without them a session loads no lines and builds
// its main lines as plain copies.
#include "platform/mfc/cstring.h"
#include "survey/survey_line.h"

#include <vector>

class CSurveyLineTransformation;

class ISessionLineFileReader
{
public:
    virtual ~ISessionLineFileReader() = default;

    // The lines of a ZKF line file, each with the file's path, its name, its
    // record number and colour. A read error ends the reading; the lines read
    // so far are returned. Positions of WGS84 areas go through the
    // transformation when one is given.
    virtual std::vector<CSurveyLine> ReadZkfLines(const CString& path,
                                                  const CSurveyLineTransformation* transformation) = 0;

    // The lines of the used records of a drawing project, in record order,
    // each with the file's path and its record number. False when the project
    // cannot be opened.
    virtual bool ReadDrawingLines(const CString& path, std::vector<CSurveyLine>& lines) = 0;
};

class IWingLineBuilder
{
public:
    virtual ~IWingLineBuilder() = default;

    // The copy of line offset sideways by offset (the sign gives the side);
    // false when it cannot be made.
    virtual bool BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& wingLine) = 0;
};
