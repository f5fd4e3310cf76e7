#pragma once
// Fixed record descriptions of a drawing project. Their layouts are shared
// with callers that clear them as blocks and with the survey model's vertex
// and segment views, so field order and sizes must not change.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TMRecordInfo
{
    std::int32_t record;
    std::int32_t type; // 1 POINT, 3 PLINE, 4 TEXT, 5 SET, 10 BLOCK insert
    std::int32_t layer;
    std::int32_t info3; // written back with mask 1
    std::int32_t info4;
    std::int32_t link; // the record this one is linked to
    std::int32_t info6;
    std::int32_t info7;
    std::int32_t flags; // 0x80 = selected
    std::int32_t count; // control points or vertices
    char name[81];
    char hyperlink[256];
    char comment[256];
};
static_assert(sizeof(TMRecordInfo) == 636);
static_assert(offsetof(TMRecordInfo, count) == 36);
static_assert(offsetof(TMRecordInfo, name) == 40);
static_assert(offsetof(TMRecordInfo, hyperlink) == 121);
static_assert(offsetof(TMRecordInfo, comment) == 377);

// kp .. attr2 have the layout of TMPointAttributes.
struct TMPointRecord
{
    std::int32_t record;
    double x, y, z;
    double kp;
    double radius1;
    double radius2;
    std::int32_t setrec;
    double attr1, attr2;
    std::int32_t radiusPoint; // 1 for a radius point of a SET
};
static_assert(sizeof(TMPointRecord) == 88);
static_assert(offsetof(TMPointRecord, x) == 8);
static_assert(offsetof(TMPointRecord, kp) == 32);
static_assert(offsetof(TMPointRecord, setrec) == 56);
static_assert(offsetof(TMPointRecord, attr1) == 64);
static_assert(offsetof(TMPointRecord, radiusPoint) == 80);

// The segment that starts at vertex or control point index; as twelve
// doubles, slot 0 holds record and index.
struct TMSegmentRecord
{
    std::int32_t record;
    std::int32_t index;
    double startX, startY, startZ;
    double endX, endY, endZ;
    double startKp, endKp;
    double radius;
    double attr1, attr2;
};
static_assert(sizeof(TMSegmentRecord) == 96);
static_assert(offsetof(TMSegmentRecord, startX) == 8);
static_assert(offsetof(TMSegmentRecord, attr2) == 88);

struct TMLayerInfo
{
    std::int32_t layer; // input
    char name[17];
    std::int32_t colour;
    std::int32_t colour2;
    std::int32_t visible;
    std::int32_t locked;
    std::int32_t isolated;
    std::int32_t current;
    std::int32_t objectCount;
    std::int32_t dtmLinked;
};
static_assert(sizeof(TMLayerInfo) == 56);
static_assert(offsetof(TMLayerInfo, colour) == 24);

struct TMRecordSummary
{
    char path[260];
    char name[81];
    std::int32_t count;
    std::int32_t kind; // 0 point, 1 SET of one segment, 2 SET of several
    std::int32_t reserved;
    double startX, startY;
    double endX, endY;
    double unused1, unused2; // not written
    double attr1, attr2;
    double radius;
    double startKp, endKp;
    std::int32_t info3;
    std::int32_t marker; // -1 POINT, 0 SET
    std::int32_t record;
};
static_assert(sizeof(TMRecordSummary) == 464);
static_assert(offsetof(TMRecordSummary, count) == 344);
static_assert(offsetof(TMRecordSummary, startX) == 360);
static_assert(offsetof(TMRecordSummary, info3) == 448);

// The view window of the project's view (all zero until a view sets it).
struct TMViewWindow
{
    double xmin, ymin, xmax, ymax;
};

// One control point of a profile line.
struct sProfileAttr
{
    std::int32_t record; // the profile PLINE
    std::int32_t index;  // its control point, from 1
    double x, y;
};

// A profile along (startX, startY)-(endX, endY) and the points it gave.
struct TMProfileRequest
{
    double startX = 0, startY = 0, endX = 0, endY = 0;
    std::vector<sProfileAttr> points;
};
