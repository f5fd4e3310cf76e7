#pragma once
// New survey lines made from an existing one: the barge track (the line
// shifted in the frame of a vessel that follows it), the chord line (arcs
// replaced by chords) and the densified line (long straights split).
#include "survey/survey_line.h"

// -1: no input, the target was reset; 0: nothing changed since the last
// barge track; 1: the target was rebuilt. heading is negative when absent.
// The last request is remembered program-wide, under a lock.
int MakeBargetrack(CSurveyLine& target, CSurveyLine* source, double across, double along, double x, double y,
                   double aux, double heading);
bool ArcsToChords(const CSurveyLine& line, CSurveyLine& target, double maxAngleStep);
bool Densify(const CSurveyLine& line, CSurveyLine& target, double maxLength);
