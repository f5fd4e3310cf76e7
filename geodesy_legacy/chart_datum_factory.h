#pragma once
// The survey model's chart-datum helper is built over a CDatumTrafo by the
// geodesy library that implements it; that library registers its factory at
// start-up. Until then the default installs nothing, so a line
// transformation given to it stays not ready.
#include <functional>

class CDatumTrafo;
class CSurveyLineTransformation;

namespace Vyk::ChartDatum {

// Installs the chart-datum helper over the transformer, and the distance and
// bearing modes of its own loaded project settings, into the line
// transformation.
using Factory = std::function<void(CDatumTrafo& trafo, CSurveyLineTransformation& transformation)>;

// An empty function restores the default. Never fails.
void SetFactory(Factory factory);

// Runs the registered factory; the default does nothing. Passes on what the
// factory throws.
void InitChartDatum(CDatumTrafo& trafo, CSurveyLineTransformation& transformation);

} // namespace Vyk::ChartDatum
