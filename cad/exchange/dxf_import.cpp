// DXF into a copy of the project through dxflib's callbacks. dxflib reports
// success for binary files and for files cut short, and throws standard
// exceptions on damaged numbers: all three are refused here.
#include "cad/exchange/cad_exchange.h"
#include "cad/exchange/exchange_internal.h"
#include "platform/win/codepage.h"

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Vyk::cad_exchange {

namespace {

constexpr std::string_view kBinaryDxfSentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// The text encoding of a DXF file: R2007 (AC1021) and later files are UTF-8
// whatever their $DWGCODEPAGE says; older ones are in their code page, of
// which Windows-1252 is the one read here.
enum class DxfEncoding { Cp1252, Utf8 };

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The UTF-16 unit of a "\U+XXXX" escape at a place of a text; none when
// there is no whole escape there.
std::optional<char32_t> EscapedUnit(const std::string& text, std::size_t at)
{
    if (at + 6 >= text.size() || text[at] != '\\' || (text[at + 1] != 'U' && text[at + 1] != 'u') ||
        text[at + 2] != '+')
        return std::nullopt;
    char32_t unit = 0;
    for (std::size_t k = at + 3; k < at + 7; ++k) {
        const int digit = HexDigit(text[k]);
        if (digit < 0)
            return std::nullopt;
        unit = unit * 16 + static_cast<char32_t>(digit);
    }
    return unit;
}

constexpr std::size_t kEscapeSize = 7; // "\U+XXXX"

// DXF text ("\U+XXXX" escapes in any version) to the ANSI code page. A byte
// that is not well-formed UTF-8 in a UTF-8 file is read as Windows-1252. A
// character beyond U+FFFF comes as the escapes of its UTF-16 pair; a half of
// a pair alone is no character, and is kept as written.
std::string DxfTextToAnsi(const std::string& text, DxfEncoding encoding)
{
    const auto isHigh = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    std::string utf8;
    for (std::size_t i = 0; i < text.size();) {
        if (const auto unit = EscapedUnit(text, i)) {
            if (!isHigh(*unit) && !isLow(*unit)) {
                win::AppendUtf8(utf8, *unit);
                i += kEscapeSize;
                continue;
            }
            const auto low = isHigh(*unit) ? EscapedUnit(text, i + kEscapeSize) : std::nullopt;
            if (low && isLow(*low)) {
                win::AppendUtf8(utf8, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                i += 2 * kEscapeSize;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        if (encoding == DxfEncoding::Utf8) {
            std::size_t next = i;
            if (const auto cp = win::NextUtf8CodePoint(text, next)) {
                win::AppendUtf8(utf8, *cp);
                i = next;
                continue;
            }
        }
        win::AppendUtf8(utf8, win::Cp1252ToUnicode(byte));
        ++i;
    }
    return win::Utf8ToAnsi(utf8);
}

std::string CutBytes(const std::string& text, std::size_t size)
{
    return text.size() <= size ? text : text.substr(0, size);
}

// The plain text of an MTEXT's content, with its "\\U+XXXX" escapes left for
// DxfTextToAnsi: "\\P" (and "\\N", a new column) ends a line, "\\~" is a
// blank, "\\\\", "\\{" and "\\}" are those characters, a stack "\\Sa/b;" is
// its parts with their divider, and the other codes and the braces of groups
// go. An unknown code is kept as written. One pass: every byte is looked at
// once, so that the time grows with the text.
std::string MTextPlainText(const std::string& content)
{
    std::string out;
    out.reserve(content.size());
    const std::size_t size = content.size();
    std::size_t i = 0;
    // A backslash read as itself goes as its escape, which starts no code.
    const auto literal = [&out](char c) {
        if (c == '\\')
            out += "\\U+005C";
        else
            out += c;
    };
    const auto skipOptional = [&](char c) {
        if (i < size && content[i] == c)
            ++i;
    };
    const auto isDigit = [&](std::size_t at) { return at < size && content[at] >= '0' && content[at] <= '9'; };
    const auto skipDigits = [&] {
        while (isDigit(i))
            ++i;
    };
    // A number: [+-]digits[.digits][e[+-]digits], then "x" for a factor.
    const auto skipNumber = [&](bool factor) {
        const std::size_t sign = i < size && (content[i] == '+' || content[i] == '-') ? 1 : 0;
        if (!isDigit(i + sign))
            return;
        i += sign;
        skipDigits();
        if (i < size && content[i] == '.') {
            ++i;
            skipDigits();
        }
        if (i < size && (content[i] == 'e' || content[i] == 'E')) {
            const std::size_t expSign = i + 1 < size && (content[i + 1] == '+' || content[i + 1] == '-') ? 1 : 0;
            if (isDigit(i + 1 + expSign)) {
                i += 1 + expSign;
                skipDigits();
            }
        }
        if (factor)
            skipOptional('x');
    };
    // A stack up to its ';': the parts, each escaped character as itself,
    // and the divider; "^ " is how a "^" divider is written.
    const auto stack = [&] {
        for (; i < size && content[i] != ';'; ++i) {
            if (content[i] == '\\' && i + 1 < size) {
                literal(content[++i]);
            } else if (content[i] == '^' && i + 1 < size && content[i + 1] == ' ') {
                out += '^';
                ++i;
            } else {
                literal(content[i]);
            }
        }
        skipOptional(';');
    };
    while (i < size) {
        const char c = content[i++];
        if (c == '{' || c == '}')
            continue;
        if (c != '\\' || i == size) {
            out += c;
            continue;
        }
        const char code = content[i++];
        switch (code) {
        case '\\':
        case '{':
        case '}': literal(code); break;
        case 'P':
        case 'N': out += '\n'; break;
        case '~': out += ' '; break;
        case 'L':
        case 'l':
        case 'O':
        case 'o':
        case 'K':
        case 'k':
        case 'X': break;
        case 'f':
        case 'F':
        case 'p':
            while (i < size && content[i] != ';')
                ++i;
            skipOptional(';');
            break;
        case 'S': stack(); break;
        case 'H':
        case 'W':
        case 'T':
            skipNumber(true);
            skipOptional(';');
            break;
        case 'Q':
            skipNumber(false);
            skipOptional(';');
            break;
        case 'C':
        case 'c':
            skipDigits();
            skipOptional(';');
            break;
        case 'A':
            if (i < size)
                ++i;
            skipOptional(';');
            break;
        default: // "\\U+XXXX" among them
            out += '\\';
            out += code;
        }
    }
    return out;
}

// An angle in degrees within one turn, [0, 360); 0 for one that is no finite
// number, which dxflib never gives. fmod is exact and costs the same for any
// angle, also the largest double, where dxflib stops reading.
double OneTurnDegrees(double degrees)
{
    double turn = std::fmod(degrees, 360.0);
    if (turn < 0.0)
        turn += 360.0;
    // A remainder just below 0 rounds up to a whole turn.
    return turn < 360.0 ? turn : 0.0;
}

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

class DxfImporter : public DL_CreationAdapter
{
public:
    DxfImporter(de::Context& context, std::int32_t view, DL_Dxf& dxf) : m_c(context), m_view(view), m_dxf(dxf) {}

    std::int32_t status = de::kOk;
    std::map<std::string, int> skipped;

    // The header comes before the tables and entities whose texts it decides.
    void setVariableString(const std::string& key, const std::string& value, int) override
    {
        if (key == "$ACADVER")
            m_version = value;
        else if (key == "$DWGCODEPAGE")
            m_codePage = value;
        m_encoding = m_version >= "AC1021" ? DxfEncoding::Utf8 : DxfEncoding::Cp1252;
    }

    // Code pages other than Windows-1252 in files before R2007.
    std::string ForeignCodePage() const
    {
        if (m_encoding == DxfEncoding::Utf8 || m_codePage.empty())
            return {};
        std::string page = m_codePage;
        for (char& c : page)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return page == "ANSI_1252" ? std::string() : m_codePage;
    }

    void addLayer(const DL_LayerData& data) override
    {
        const std::string name = CutBytes(Text(data.name), de::kMaxLayerName);
        std::int32_t layer = 0;
        if (m_cutNames.count(name)) {
            ExchangeLog("[W] DXF import: layer " + Text(data.name) + " shares layer " + name);
            return;
        }
        m_cutNames[name] = 1;
        if (name != "0" && m_c.GetLayerIndex(name, layer) == de::kOk)
            return;
        const int aci = attributes.getColor();
        const std::int32_t colour = NearestPaletteIndex(AciRgb(std::abs(aci) == 0 ? 7 : std::abs(aci)));
        const bool visible = !(data.off || aci < 0 || (data.flags & 1));
        if (name == "0") {
            double v1 = 0, v2 = 0;
            std::array<std::int32_t, 9> values{};
            m_c.GetLayerInfo(0, v1, v2, values);
            values[de::kLayerColour] = colour;
            values[de::kLayerVisible] = visible ? 1 : 0;
            Check(m_c.SetLayerInfo(v1, v2, 0, values));
            return;
        }
        Check(m_c.NewLayer(colour, colour, 0, visible ? 1 : 0, 0, 0, 0, name, layer));
    }

    void addBlock(const DL_BlockData&) override { ++m_inBlock; }
    void endBlock() override
    {
        if (m_inBlock > 0)
            --m_inBlock;
    }

    // dxflib hands an entity's XDATA and MTEXT chunks over as it reads their
    // groups, before the call for the entity, and calls this at every group 0
    // and 9, after the call for what the groups before made: an entity, a
    // table entry, a block, an entity of a block or a paper layout, or one of
    // a kind it has no call for. So each call sees its own groups' only.
    void endSection() override { m_own = {}; }

    void addXDataApp(const std::string& app) override { m_own.inOurXdata = app == kXdataApplication; }
    void addXDataString(int code, const std::string& value) override
    {
        if (m_own.inOurXdata && code == 1000)
            m_own.name = Text(value);
    }
    void addXDataReal(int code, double value) override
    {
        if (m_own.inOurXdata && code == 1040)
            m_own.heights.push_back(value);
    }

    void addPoint(const DL_PointData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        std::int32_t number = 0, record = 0;
        if (Check(m_c.NewPtRec(d.x, d.y, d.z, Layer(), m_view, 0, number, record)))
            Finish(record, m_own.name);
    }

    void addLine(const DL_LineData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        const double pairs[4] = {d.x1, d.y1, d.x2, d.y2};
        std::int32_t record = 0;
        if (Check(m_c.NewPlineRec(Layer(), m_view, 2, pairs, record))) {
            m_c.PlineSetHeader(record, 0, 0.0, d.z1);
            Finish(record, m_own.name);
        }
    }

    void addArc(const DL_ArcData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        // Counter-clockwise from the start angle to the end angle, more than
        // 0 and at most a turn: equal angles make a whole circle.
        const double startDegrees = OneTurnDegrees(d.angle1);
        const double sweepDegrees = OneTurnDegrees(OneTurnDegrees(d.angle2) - startDegrees);
        const double a0 = Radians(startDegrees);
        const double sweep = Radians(sweepDegrees == 0.0 ? 360.0 : sweepDegrees);
        std::vector<Vertex> vertices;
        vertices.push_back({d.cx + d.radius * std::cos(a0), d.cy + d.radius * std::sin(a0), d.cz, 0.0, false});
        const Vertex end{d.cx + d.radius * std::cos(a0 + sweep), d.cy + d.radius * std::sin(a0 + sweep), d.cz, 0.0,
                         false};
        const Vertex centre{d.cx, d.cy, d.cz, 0.0, true};
        vertices.push_back(centre);
        // A SET arc is the shorter one: a longer arc gets a middle vertex.
        if (sweep >= std::numbers::pi - 1e-12) {
            const double am = a0 + sweep / 2;
            vertices.push_back({d.cx + d.radius * std::cos(am), d.cy + d.radius * std::sin(am), d.cz, 0.0, false});
            vertices.push_back(centre);
        }
        vertices.push_back(end);
        MakeSet(vertices, m_own.name);
    }

    void addCircle(const DL_CircleData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        // A circle of no radius makes no record; the rest of the drawing does.
        if (!(d.radius > 0.0) || !std::isfinite(d.radius)) {
            ++skipped["degenerate CIRCLE"];
            return;
        }
        std::int32_t record = 0;
        if (Check(m_c.CreatePlineCircle(d.cx, d.cy, d.radius, m_view, Layer(), record))) {
            m_c.PlineSetHeader(record, 0, 0.0, d.cz);
            Finish(record, m_own.name);
        }
    }

    // 2D polylines (their height is the elevation) and 3D polylines (the
    // heights of their vertices); meshes and polyface meshes are skipped.
    void addPolyline(const DL_PolylineData& d) override
    {
        m_polyline = false;
        if (m_inBlock || SkipPaperSpace())
            return;
        m_polyline = d.m == 0 && d.n == 0 && !(d.flags & (16 | 64));
        if (!m_polyline)
            ++skipped["POLYLINE"];
        m_poly3d = d.flags & 8;
        m_polyClosed = d.flags & 1;
        // dxflib takes an LWPOLYLINE's elevation (38) but not a POLYLINE's (the
        // height of its point, 30).
        m_polyElevation = m_dxf.hasValue(38) ? d.elevation : m_dxf.getRealValue(30, d.elevation);
        m_polyVertices.clear();
        m_polyAttributes = attributes;
        // A POLYLINE's VERTEX and SEQEND groups come before it ends.
        m_polyOwn = std::move(m_own);
        m_own = {};
    }

    void addVertex(const DL_VertexData& d) override
    {
        if (m_polyline)
            m_polyVertices.push_back(d);
    }

    void endEntity() override
    {
        if (m_polyline) {
            m_polyline = false;
            FinishPolyline();
        }
    }

    // dxflib hands the rotation over in radians, from the degrees of group 50,
    // and overflows past the largest double; the degrees are read here.
    void addText(const DL_TextData& d) override
    {
        if (!m_inBlock && !SkipPaperSpace())
            MakeText(d.ipx, d.ipy, d.ipz, d.height, OneTurnDegrees(m_dxf.getRealValue(50, 0.0)), Text(d.text),
                     m_own.name);
    }

    void addMText(const DL_MTextData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        const std::string text = MTextPlainText(m_own.mtextChunks + d.text);
        // The rotation in degrees (group 50), else the direction's (groups 11
        // and 21). Not dxflib's: it turns group 50 into radians or not by a
        // member it never sets, and the direction's through an arctangent
        // that takes (-1, 0) for (1, 0).
        const double degrees =
            m_dxf.hasValue(50)
                ? m_dxf.getRealValue(50, 0.0)
                : std::atan2(m_dxf.getRealValue(21, 0.0), m_dxf.getRealValue(11, 1.0)) * 180.0 / std::numbers::pi;
        MakeText(d.ipx, d.ipy, d.ipz, d.height, OneTurnDegrees(degrees), Text(text), m_own.name);
    }
    void addMTextChunk(const std::string& chunk) override { m_own.mtextChunks += chunk; }

    void addInsert(const DL_InsertData& d) override
    {
        if (m_inBlock || SkipPaperSpace())
            return;
        std::array<std::int32_t, 5> ints{};
        // The rotation in degrees, as group 50 holds it.
        std::array<double, 9> reals{d.ipx, d.ipy, d.ipz, d.sx, d.sy, d.sz, OneTurnDegrees(d.angle), 0.0, 0.0};
        std::int32_t record = 0;
        if (Check(m_c.NewBlockInsert(0, CutBytes(Text(d.name), 59), Layer(), EntityColour(), ints, reals, record)))
            Finish(record, m_own.name);
    }

    void addSpline(const DL_SplineData&) override { Skip("SPLINE"); }
    void addEllipse(const DL_EllipseData&) override { Skip("ELLIPSE"); }
    void addXLine(const DL_XLineData&) override { Skip("XLINE"); }
    void addRay(const DL_RayData&) override { Skip("RAY"); }
    void addHatch(const DL_HatchData&) override { Skip("HATCH"); }
    void addSolid(const DL_SolidData&) override { Skip("SOLID"); }
    void addTrace(const DL_TraceData&) override { Skip("TRACE"); }
    void add3dFace(const DL_3dFaceData&) override { Skip("3DFACE"); }
    void addImage(const DL_ImageData&) override { Skip("IMAGE"); }
    void addLeader(const DL_LeaderData&) override { Skip("LEADER"); }
    void addAttribute(const DL_AttributeData&) override { Skip("ATTRIB"); }
    void addArcAlignedText(const DL_ArcAlignedTextData&) override { Skip("ARCALIGNEDTEXT"); }
    void addDimAlign(const DL_DimensionData&, const DL_DimAlignedData&) override { Skip("DIMENSION"); }
    void addDimLinear(const DL_DimensionData&, const DL_DimLinearData&) override { Skip("DIMENSION"); }
    void addDimRadial(const DL_DimensionData&, const DL_DimRadialData&) override { Skip("DIMENSION"); }
    void addDimDiametric(const DL_DimensionData&, const DL_DimDiametricData&) override { Skip("DIMENSION"); }
    void addDimAngular(const DL_DimensionData&, const DL_DimAngular2LData&) override { Skip("DIMENSION"); }
    void addDimAngular3P(const DL_DimensionData&, const DL_DimAngular3PData&) override { Skip("DIMENSION"); }
    void addDimOrdinate(const DL_DimensionData&, const DL_DimOrdinateData&) override { Skip("DIMENSION"); }

private:
    // What dxflib hands over for an entity before the call for it.
    struct EntityOwn
    {
        bool inOurXdata = false;
        std::string name;            // our XDATA's
        std::vector<double> heights; // our XDATA's
        std::string mtextChunks;
    };

    struct Vertex
    {
        double x, y, z;
        double bulge;
        bool centre;
    };

    std::string Text(const std::string& text) const { return DxfTextToAnsi(text, m_encoding); }

    // Model space only: an entity of a paper-space layout is skipped and counted.
    bool SkipPaperSpace()
    {
        if (m_inBlock || !attributes.isInPaperSpace())
            return false;
        ++skipped["paper-space"];
        return true;
    }

    bool Check(std::int32_t s)
    {
        if (s != de::kOk && status == de::kOk)
            status = s;
        return s == de::kOk;
    }

    void Skip(const char* kind)
    {
        if (!m_inBlock && !SkipPaperSpace())
            ++skipped[kind];
    }

    std::int32_t Layer()
    {
        const std::string name = CutBytes(Text(attributes.getLayer()), de::kMaxLayerName);
        std::int32_t layer = 0;
        if (m_c.GetLayerIndex(name, layer) == de::kOk)
            return layer;
        // An entity on a layer the table lacks: the layer is made.
        if (m_c.NewLayer(7, 7, 0, 1, 0, 0, 0, name, layer) == de::kOk)
            return layer;
        return 0;
    }

    // -1: BYLAYER or BYBLOCK.
    std::int32_t EntityColour() const
    {
        const int aci = attributes.getColor();
        return aci >= 1 && aci <= 255 ? NearestPaletteIndex(AciRgb(aci)) : -1;
    }

    // name: the one our XDATA gives the entity.
    void Finish(std::int32_t record, const std::string& name)
    {
        if (const std::int32_t colour = EntityColour(); colour >= 0)
            m_c.SetRecInfo(record, 1, colour);
        if (!name.empty())
            m_c.PutRecName(record, static_cast<std::int32_t>(name.size()), name);
    }

    void MakeText(double x, double y, double z, double height, double angle, const std::string& text,
                  const std::string& name)
    {
        std::int32_t record = 0;
        const std::string cut = CutBytes(text, de::kMaxText);
        if (Check(m_c.NewTextRec(x, y, z, height, angle, 0, 0, 0, Layer(), 0, m_view, 0, 0, 0, 0,
                                 static_cast<std::int32_t>(cut.size()), cut, record)))
            Finish(record, name);
    }

    void FinishPolyline()
    {
        std::vector<DL_VertexData> v = std::move(m_polyVertices);
        m_polyVertices.clear();
        const EntityOwn own = std::move(m_polyOwn);
        m_polyOwn = {};
        if (v.empty())
            return;
        // SEQEND's attributes are the current ones: the polyline's own count.
        attributes = m_polyAttributes;
        if (m_polyClosed)
            v.push_back(DL_VertexData(v.front().x, v.front().y, v.front().z, 0.0));
        std::vector<Vertex> out;
        std::size_t height = 0;
        const auto z = [&](const DL_VertexData& d) {
            if (height < own.heights.size())
                return own.heights[height++];
            return m_poly3d || d.z != 0.0 ? d.z : m_polyElevation;
        };
        for (std::size_t i = 0; i < v.size(); ++i) {
            out.push_back({v[i].x, v[i].y, z(v[i]), 0.0, false});
            const double b = v[i].bulge;
            if (i + 1 >= v.size() || b == 0.0 || !std::isfinite(b))
                continue;
            const double dx = v[i + 1].x - v[i].x, dy = v[i + 1].y - v[i].y;
            const double chord = std::hypot(dx, dy);
            if (chord == 0.0)
                continue;
            const double mx = (v[i].x + v[i + 1].x) / 2, my = (v[i].y + v[i + 1].y) / 2;
            const double nx = -dy / chord, ny = dx / chord; // left of travel
            const double offset = chord / 2 * (1 - b * b) / (2 * b);
            const Vertex centre{mx + nx * offset, my + ny * offset, out.back().z, 0.0, true};
            out.push_back(centre);
            // A SET arc is the shorter one, a half circle clockwise: longer
            // arcs and counter-clockwise half circles get a middle vertex.
            if (b > 1.0 - 1e-12 || b < -1.0 - 1e-12) {
                out.push_back({mx - nx * b * chord / 2, my - ny * b * chord / 2, out.back().z, 0.0, false});
                out.push_back(centre);
            }
        }
        MakeSet(out, own.name);
    }

    void MakeSet(const std::vector<Vertex>& vertices, const std::string& name)
    {
        std::vector<std::int32_t> numbers;
        const std::int32_t layer = Layer();
        for (const Vertex& v : vertices) {
            std::int32_t number = 0, record = 0;
            if (!Check(m_c.NewPtRec(v.x, v.y, v.z, layer, m_view, 0, number, record)))
                return;
            if (v.centre) {
                m_c.PutRecName(record, 2, "RP");
                m_c.SetRecInfo(record, 32, 0);
            }
            numbers.push_back(v.centre ? -number : number);
        }
        std::int32_t record = 0;
        if (Check(m_c.NewSetRec(layer, m_view, static_cast<std::int32_t>(numbers.size()), numbers.data(), record)))
            Finish(record, name);
    }

    de::Context& m_c;
    std::int32_t m_view;
    DL_Dxf& m_dxf;
    std::string m_version;
    std::string m_codePage;
    DxfEncoding m_encoding = DxfEncoding::Cp1252;
    int m_inBlock = 0;
    std::map<std::string, int> m_cutNames;
    EntityOwn m_own;     // of the entity whose groups are being read
    EntityOwn m_polyOwn; // of the POLYLINE whose vertices are being read
    bool m_polyline = false;
    bool m_polyClosed = false;
    bool m_poly3d = false;
    double m_polyElevation = 0.0;
    std::vector<DL_VertexData> m_polyVertices;
    DL_Attributes m_polyAttributes;
};

// The last group of a whole file is "0" / "EOF".
bool EndsWithEof(std::string_view bytes)
{
    std::size_t end = bytes.size();
    const auto previousLine = [&](std::string_view& line) {
        while (end > 0 &&
               (bytes[end - 1] == '\n' || bytes[end - 1] == '\r' || bytes[end - 1] == ' ' || bytes[end - 1] == '\t'))
            --end;
        if (end == 0)
            return false;
        std::size_t start = bytes.rfind('\n', end - 1);
        start = start == std::string_view::npos ? 0 : start + 1;
        line = bytes.substr(start, end - start);
        end = start;
        return true;
    };
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    std::string_view value, code;
    return previousLine(value) && previousLine(code) && trim(value) == "EOF" && trim(code) == "0";
}

// What the pre-scan found that dxflib must not be given.
struct DxfRefusal
{
    std::size_t line = 0; // 1-based; 0: nothing refused
    std::string reason;
};

// The groups whose value dxflib takes as a count. When it reads one it
// allocates and fills an array of that many items (times the doubles per
// item, in an int), at a second of the kind in one entity too, whose count
// is then the one kept; when the entity ends it loops over the count. It
// keeps the count from one entity to the next of the kind, so an entity
// without the group gets the count of the one before; LWPOLYLINE's is cut
// then to the vertices read (each starts with a 10 group).
struct DxfCountGroup
{
    std::string_view entity;
    int code;
    std::int64_t doublesPerItem;
    int cutToItemsOf; // 0: kept as read
};
constexpr DxfCountGroup kDxfCountGroups[] = {
    {"LWPOLYLINE", 90, 4, 10}, // vertices
    {"SPLINE", 72, 1, 0},      // knots
    {"SPLINE", 73, 3, 0},      // control points (and as many weights)
    {"SPLINE", 74, 3, 0},      // fit points
    {"LEADER", 76, 3, 0},      // vertices
};

// A line as dxflib keeps it: up to a NUL, without leading blanks and
// trailing blanks and line ends.
std::string_view DxflibStripped(std::string_view line)
{
    line = line.substr(0, line.find('\0'));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

// An integer as the file writes it, read as dxflib reads it: strtol.
std::int64_t DxflibLong(std::string_view text)
{
    const std::string copy(text);
    return std::strtol(copy.c_str(), nullptr, 10);
}

// dxflib keeps strtol's long in an int: a value beyond an int wraps.
int DxflibInt(std::int64_t written)
{
    return static_cast<int>(written);
}

std::string DxfCountText(std::int64_t written)
{
    const int taken = DxflibInt(written);
    return "has a count of " + std::to_string(written) +
           (taken == written ? std::string() : ", read as " + std::to_string(taken));
}

// Whether dxflib makes a call for an entity of the ENTITIES section that
// starts with this 0 group (or ends the section or the file).
bool DxflibCallsFor(std::string_view kind)
{
    static constexpr std::string_view kCalled[] = {
        "POINT",  "LINE",    "XLINE",  "RAY",    "POLYLINE", "LWPOLYLINE", "VERTEX",    "SPLINE", "ARC",
        "CIRCLE", "ELLIPSE", "INSERT", "TEXT",   "MTEXT",    "ATTRIB",     "DIMENSION", "LEADER", "HATCH",
        "IMAGE",  "TRACE",   "SOLID",  "3DFACE", "SEQEND",   "SECTION",    "ENDSEC",    "EOF"};
    return std::find(std::begin(kCalled), std::end(kCalled), kind) != std::end(kCalled);
}

// dxflib reads a line into a buffer of DL_DXF_MAXLINE bytes; a longer line
// leaves its stream failed but not at its end, and its group loop then reads
// empty groups for ever. And it sizes arrays from the counts it reads before
// it reads any item and loops over them at the entity's end, so a count
// below zero crashes it, and a count its entity cannot hold (each item needs
// a group of its own) crashes it, takes gigabytes, or makes the time grow
// with the square of the file; so do count groups repeated in one entity,
// each of which it fills, and an entity has one of each kind. Walks the
// groups as dxflib pairs them and returns the first line it must not be
// given. Also finds each HATCH without a loop group (92 or 93) of its own,
// by the byte after its 0 group: dxflib keeps a HATCH's edges until the first
// loop group of the next and hands them over again at the end of each HATCH
// that has none, so that every such HATCH would cost the edges before it.
// And counts the entities of the ENTITIES section of kinds dxflib makes no
// call for, which the import skips without seeing them, as the import counts
// what it skips: paper-space ones as such, the others by kind.
DxfRefusal PreScanDxf(std::string_view bytes, std::vector<std::size_t>& hatchesWithoutLoops,
                      std::map<std::string, int>& kindsWithoutCall)
{
    // Lines in order; false past the last.
    const auto nextLine = [bytes](std::size_t& start, std::string_view& line) {
        if (start >= bytes.size())
            return false;
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        line = bytes.substr(start, end - start);
        start = end + 1;
        return true;
    };
    std::size_t start = 0, number = 0;
    std::string_view line;
    while (nextLine(start, line)) {
        ++number;
        if (line.size() > kDxfMaxLine)
            return {number, "is longer than " + std::to_string(kDxfMaxLine) + " characters"};
    }

    // The count groups of the current entity, and of each kind of count the
    // item groups since its last one.
    struct Count
    {
        std::size_t line;
        std::size_t group; // in kDxfCountGroups
        std::int64_t written;
    };
    constexpr std::size_t kKinds = std::size(kDxfCountGroups);
    std::vector<Count> counts;
    std::array<bool, kKinds> own{};
    std::array<std::int64_t, kKinds> items{};
    std::array<std::int64_t, kKinds> kept{}; // dxflib's, from entity to entity
    std::string_view entity, section;
    bool paperSpace = false;
    std::size_t entityLine = 0;
    std::size_t entityEnd = 0;     // the byte after its 0 group
    std::int64_t entityGroups = 0; // after its 0 group
    bool hatchLoops = false;
    const auto groupName = [](const DxfCountGroup& group) {
        return "group " + std::to_string(group.code) + " of " + std::string(group.entity);
    };
    // The entity that ends here, as dxflib will take it.
    const auto endEntity = [&]() -> DxfRefusal {
        if (entity == "HATCH" && !hatchLoops)
            hatchesWithoutLoops.push_back(entityEnd);
        if (section == "ENTITIES" && !DxflibCallsFor(entity))
            ++kindsWithoutCall[paperSpace ? std::string("paper-space") : std::string(entity)];
        for (std::size_t g = 0; g < kKinds; ++g) {
            const DxfCountGroup& group = kDxfCountGroups[g];
            if (group.entity == entity && !own[g] && kept[g] > entityGroups)
                return {entityLine, DxfCountText(kept[g]) + " (" + groupName(group) +
                                        " before it, as it has none of its own), more than its " +
                                        std::to_string(entityGroups) + " groups hold"};
        }
        std::array<std::size_t, kKinds> firstLine{}; // of the entity's count of each kind
        for (const Count& count : counts) {
            const DxfCountGroup& group = kDxfCountGroups[count.group];
            const std::string said = DxfCountText(count.written) + " (" + groupName(group) + "), ";
            if (firstLine[count.group] != 0)
                return {count.line,
                        said + "after another at line " + std::to_string(firstLine[count.group]) + " in its entity"};
            firstLine[count.group] = count.line;
            if (count.written < 0 || DxflibInt(count.written) < 0)
                return {count.line, said + "below zero"};
            const std::int64_t held = entityGroups - 1;
            if (count.written > held || count.written > std::numeric_limits<int>::max() / group.doublesPerItem)
                return {count.line,
                        said + "more than the " + std::to_string(held) + " other groups of its entity hold"};
            kept[count.group] = count.written;
        }
        for (std::size_t g = 0; g < kKinds; ++g) {
            if (own[g] && kDxfCountGroups[g].cutToItemsOf != 0)
                kept[g] = std::min(kept[g], items[g]);
        }
        return {};
    };
    start = number = 0;
    std::string_view codeLine, value;
    while (nextLine(start, codeLine) && nextLine(start, value)) {
        number += 2;
        const int code = DxflibInt(DxflibLong(DxflibStripped(codeLine)));
        value = DxflibStripped(value);
        if (code == 0 || code == 9) {
            if (DxfRefusal refusal = endEntity(); refusal.line != 0)
                return refusal;
            entity = value;
            paperSpace = false;
            entityLine = number;
            entityEnd = std::min(start, bytes.size());
            entityGroups = 0;
            hatchLoops = false;
            counts.clear();
            own = {};
            continue;
        }
        ++entityGroups;
        hatchLoops = hatchLoops || code == 92 || code == 93;
        if (entity == "SECTION" && code == 2)
            section = value;
        // dxflib's reading of group 67: a number, any but 0 for paper space.
        if (code == 67)
            paperSpace = DxflibInt(DxflibLong(value)) != 0;
        for (std::size_t g = 0; g < kKinds; ++g) {
            const DxfCountGroup& group = kDxfCountGroups[g];
            if (group.entity != entity)
                continue;
            if (group.code == code) {
                counts.push_back({number, g, DxflibLong(value)});
                own[g] = true;
                items[g] = 0;
            } else if (group.cutToItemsOf == code) {
                ++items[g];
            }
        }
    }
    return endEntity();
}

} // namespace

std::int32_t ImportDxfBytes(de::Context& context, std::int32_t view, std::string_view bytes)
{
    if (view < 0 || view >= de::kViewCount)
        return de::kInvalidArgument;
    if (bytes.substr(0, kBinaryDxfSentinel.size()) == kBinaryDxfSentinel)
        return de::kBinaryDxf;
    if (!EndsWithEof(bytes))
        return de::kDxfDamaged;
    std::vector<std::size_t> hatchesWithoutLoops;
    std::map<std::string, int> kindsWithoutCall;
    if (const DxfRefusal refusal = PreScanDxf(bytes, hatchesWithoutLoops, kindsWithoutCall); refusal.line != 0) {
        ExchangeLog("[E] DXF import: line " + std::to_string(refusal.line) + " " + refusal.reason +
                    "; the file is not read");
        return de::kDxfDamaged;
    }
    // Such a HATCH gets a loop group of a loop without edges, after which
    // dxflib holds no edges: it has none of its own, and gets none of the
    // HATCH before it.
    constexpr std::string_view kLoopWithoutEdges = " 92\n0\n";
    std::string text;
    text.reserve(bytes.size() + hatchesWithoutLoops.size() * kLoopWithoutEdges.size());
    std::size_t copied = 0;
    for (const std::size_t at : hatchesWithoutLoops) {
        text.append(bytes.substr(copied, at - copied));
        text.append(kLoopWithoutEdges);
        copied = at;
    }
    text.append(bytes.substr(copied));
    de::Context copy = context;
    DL_Dxf dxf;
    DxfImporter importer(copy, view, dxf);
    try {
        std::stringstream stream{std::move(text)};
        if (!dxf.in(stream, &importer))
            return de::kDxfDamaged;
    } catch (const std::exception&) {
        return de::kDxfDamaged;
    }
    if (importer.status != de::kOk)
        return importer.status;
    for (const auto& [kind, count] : kindsWithoutCall)
        importer.skipped[kind] += count;
    for (const auto& [kind, count] : importer.skipped)
        ExchangeLog("[W] DXF import skipped " + std::to_string(count) + " " + kind + " entities");
    if (const std::string page = importer.ForeignCodePage(); !page.empty())
        ExchangeLog("[W] DXF import: code page " + page + " read as Windows-1252");
    copy.SetDirtyFlag(1);
    context = std::move(copy);
    return de::kOk;
}

std::int32_t DwgIn(de::Context& context, std::int32_t asDxf, std::int32_t view, std::string_view path)
{
    if (asDxf != 1) {
        std::int32_t value = 0;
        const std::int32_t status = GetForeignFormats(context).DwgIn(context, view, path, value);
        return status != de::kOk ? status : value;
    }
    const boost::filesystem::path file(win::ToSystemPath(path));
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(file, error))
        return de::kFileCannotBeOpened;
    std::ifstream in(file.string(), std::ios::binary);
    if (!in)
        return de::kFileCannotBeOpened;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return ImportDxfBytes(context, view, bytes.str());
}

} // namespace Vyk::cad_exchange
