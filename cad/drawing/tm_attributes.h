#pragma once
// The attribute blocks of drawing-project records. Their layouts are fixed:
// the engine exchanges them as the "Point" and "Line" buffers.
#include <cstddef>
#include <cstdint>

struct TMPointAttributes
{
    double kp;      // chainage along the SET
    double radius1; // radius of the arc that starts at this point (0 = straight)
    double radius2;
    std::int32_t setrec; // the SET the point belongs to, 0 = none
    std::int32_t reserved;
    double attr1;
    double attr2;
};
static_assert(sizeof(TMPointAttributes) == 48);
static_assert(offsetof(TMPointAttributes, kp) == 0);
static_assert(offsetof(TMPointAttributes, radius1) == 8);
static_assert(offsetof(TMPointAttributes, radius2) == 16);
static_assert(offsetof(TMPointAttributes, setrec) == 24);
static_assert(offsetof(TMPointAttributes, reserved) == 28);
static_assert(offsetof(TMPointAttributes, attr1) == 32);
static_assert(offsetof(TMPointAttributes, attr2) == 40);

struct TMSetAttributes
{
    std::int32_t scaled; // computed on reading from kpscalefactor
    std::int32_t reserved1;
    double kpscalefactor;
    std::int32_t radiuspoints; // radius points in the SET
    std::int32_t reserved2;
};
static_assert(sizeof(TMSetAttributes) == 24);
static_assert(offsetof(TMSetAttributes, scaled) == 0);
static_assert(offsetof(TMSetAttributes, reserved1) == 4);
static_assert(offsetof(TMSetAttributes, kpscalefactor) == 8);
static_assert(offsetof(TMSetAttributes, radiuspoints) == 16);
static_assert(offsetof(TMSetAttributes, reserved2) == 20);

struct TMHyperlinkComment
{
    char hyperlink[256];
    char comment[256];
};
static_assert(sizeof(TMHyperlinkComment) == 512);
