#pragma once
// What plotting draws on: the windows adapt it to a Qt painter, tests record
// the calls. One plot runs at a time; the callbacks draw on the surface of the
// running plot and do nothing while none runs.
#include "platform/win/win_types.h"

#include <cstdint>

namespace Vyk::drawing {

class DrawingSurface
{
public:
    virtual ~DrawingSurface() = default;
    virtual void SelectPen(COLORREF colour) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // The rectangle a plot fills when none is given.
    virtual RECT PaintRect() const = 0;
};

// The graphic callbacks the engine draws through.
void SelectPenCallback(std::int32_t colourIndex);
void MoveToCallback(std::int32_t x, std::int32_t y);
void LineToCallback(std::int32_t x, std::int32_t y);
// A dot or a cross, as the running plot's point symbol size says.
void PointCallback(std::int32_t x, std::int32_t y);

} // namespace Vyk::drawing
