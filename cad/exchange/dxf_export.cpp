// The selected records as R2000 ASCII DXF through dxflib's writer, in the
// section order its documentation gives. Written to a temporary file that is
// renamed over the target, so a failed export leaves the old file.
#include "cad/exchange/cad_exchange.h"
#include "cad/exchange/exchange_internal.h"
#include "platform/win/codepage.h"

#include <dl_dxf.h>
#include <dl_writer_ascii.h>

#include <boost/filesystem.hpp>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <set>

namespace Vyk::cad_exchange {

namespace {

// A character as DXF's "\U+XXXX", one beyond U+FFFF as its UTF-16 pair.
void AppendEscaped(std::string& out, char32_t codePoint)
{
    const auto unit = [&out](char32_t u) {
        char escaped[16];
        std::snprintf(escaped, sizeof escaped, "\\U+%04X", static_cast<unsigned>(u));
        out += escaped;
    };
    if (codePoint <= 0xFFFF) {
        unit(codePoint);
        return;
    }
    const char32_t offset = codePoint - 0x10000;
    unit(0xD800 + (offset >> 10));
    unit(0xDC00 + (offset & 0x3FF));
}

// ANSI text to DXF text: Windows-1252, other characters as "\U+XXXX".
std::string AnsiToDxfText(const std::string& ansi)
{
    const std::string utf8 = win::AnsiToUtf8(ansi);
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = win::NextUtf8CodePoint(utf8, pos);
        if (!cp) {
            out += '?';
            continue;
        }
        const int byte = win::UnicodeToCp1252(*cp);
        if (byte >= 0 && *cp != '\n' && *cp != '\r') {
            out += static_cast<char>(byte);
        } else {
            AppendEscaped(out, *cp);
        }
    }
    return out;
}

// dxflib's MTEXT writer cuts a text into lines of this many characters.
constexpr std::size_t kDxflibMTextChunk = 250;

// ANSI text as the text of an MTEXT, which our import reads back to the same
// text: line ends as paragraph breaks ("\P"), Windows-1252 and "\U+XXXX" for
// the rest, as AnsiToDxfText. A backslash and braces go as "\\", "\{" and
// "\}", so that none starts a code or a group. Each chunk is a line of its
// own: dxflib's reader drops the blanks at either end of a line, and the
// writer's copy stops at a NUL, so those go as "\U+XXXX" too.
std::string AnsiToMText(const std::string& ansi)
{
    const std::string utf8 = win::AnsiToUtf8(ansi);
    std::string out;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = win::NextUtf8CodePoint(utf8, pos);
        if (!cp) {
            out += '?';
            continue;
        }
        if (*cp == '\n') {
            out += "\\P";
            continue;
        }
        if (*cp == '\\' || *cp == '{' || *cp == '}') {
            out += '\\';
            out += static_cast<char>(*cp);
            continue;
        }
        const std::size_t inChunk = out.size() % kDxflibMTextChunk;
        const bool atLineEnd = inChunk == 0 || inChunk == kDxflibMTextChunk - 1 || pos == utf8.size();
        const bool blank = *cp == ' ' || *cp == '\t';
        const int byte = win::UnicodeToCp1252(*cp);
        if (byte > 0 && *cp != '\r' && !(blank && atLineEnd)) {
            out += static_cast<char>(byte);
        } else {
            AppendEscaped(out, *cp);
        }
    }
    return out;
}

std::string DxfLayerName(const std::string& name)
{
    std::string out = AnsiToDxfText(name);
    for (char& c : out) {
        if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos)
            c = '_';
    }
    return out.empty() ? "0" : out;
}

struct ExportVertex
{
    double x, y, z;
    double bulge;
};

// The vertices of a SET with the bulge of each arc (the shorter arc from the
// radius point, as the engine reads it).
bool SetVertices(const de::Context& c, const de::Record& r, std::vector<ExportVertex>& out)
{
    const auto point = [&](std::int32_t number, ExportVertex& v) {
        std::int32_t record = 0;
        if (c.PtNum2PtRec(std::abs(number), record) != de::kOk)
            return false;
        double x = 0, y = 0, z = 0;
        if (c.GetPtXyz(std::abs(number), x, y, z) != de::kOk)
            return false;
        v = {x, y, z == de::kNoElevation ? 0.0 : z, 0.0};
        return true;
    };
    const auto& e = r.elements;
    for (std::size_t i = 0; i < e.size(); ++i) {
        ExportVertex v{};
        if (!point(e[i], v))
            return false;
        if (e[i] >= 0) {
            out.push_back(v);
            continue;
        }
        ExportVertex end{};
        if (out.empty() || i + 1 >= e.size() || e[i + 1] < 0 || !point(e[i + 1], end))
            continue;
        ExportVertex& start = out.back();
        const double chord = std::hypot(end.x - start.x, end.y - start.y);
        if (chord == 0.0 || (v.x == start.x && v.y == start.y))
            continue;
        // tan of a quarter of the arc's angle from the centre's distance to
        // the chord: exact near a half circle too, where an arcsine of the
        // chord over the diameter loses half the digits.
        const double cross = (end.x - start.x) * (v.y - start.y) - (end.y - start.y) * (v.x - start.x);
        const double distance = std::abs(cross) / chord;
        const double halfChord = chord / 2.0;
        const double bulge = halfChord / (distance + std::hypot(halfChord, distance));
        // A SET's half circle is clockwise, whichever side of the chord
        // rounding puts its radius point.
        start.bulge = bulge > 1.0 - 1e-12 || cross < 0 ? -bulge : bulge;
    }
    return true;
}

// dxflib's writer formats a real of R2000 with "%.16lf" into a buffer of this
// many bytes, its terminating zero included, and a longer text aborts the
// program (the C library's overflow check): from 10^238 up, and from -10^237
// down. It would also write "inf" and "nan", which no reader takes for a
// number.
constexpr int kDxflibRealBuffer = 256;

bool FitsDxflibReal(double value)
{
    // Below 1e236 a value has at most 237 digits before the point: with a
    // sign, the point and 16 digits after it, 255 characters at the most.
    if (std::abs(value) < 1e236)
        return true;
    return std::isfinite(value) && std::snprintf(nullptr, 0, "%.16f", value) < kDxflibRealBuffer;
}

// Every real any call of dxflib writes passes here before dxflib formats it.
// The first that does not fit is kept, and nothing is written for it or any
// real after it: the file is not used.
class CheckedDxfWriter : public DL_WriterA
{
public:
    struct Refusal
    {
        int code;
        double value;
    };

    explicit CheckedDxfWriter(const std::string& path) : DL_WriterA(path.c_str(), DL_Codes::AC1015) {}

    void dxfReal(int code, double value) const override
    {
        if (m_refusal)
            return;
        if (!FitsDxflibReal(value)) {
            m_refusal = Refusal{code, value};
            return;
        }
        DL_WriterA::dxfReal(code, value);
    }

    const std::optional<Refusal>& Refused() const { return m_refusal; }

private:
    mutable std::optional<Refusal> m_refusal;
};

class DxfExporter
{
public:
    DxfExporter(const de::Context& c, CheckedDxfWriter& w) : m_c(c), m_w(w) {}

    // The record whose real was refused; 0 when none was.
    std::int32_t RefusedRecord() const { return m_refusedRecord; }

    void Write(const std::vector<std::int32_t>& records)
    {
        const de::ProjectModel& m = m_c.Model();
        std::set<std::string> blocks;
        for (const std::int32_t n : records) {
            const de::Record& r = m.records[static_cast<std::size_t>(n) - 1];
            if (r.kind == de::kBlock)
                blocks.insert(AnsiToDxfText(r.text));
        }

        // A SET's points travel in its polyline, not as POINT entities too.
        for (const std::int32_t n : records) {
            const de::Record& r = m.records[static_cast<std::size_t>(n) - 1];
            if (r.kind == de::kSet) {
                for (const std::int32_t e : r.elements)
                    m_setPoints.insert(std::abs(e));
            }
        }

        m_dxf.writeHeader(m_w);
        m_w.dxfString(9, "$DWGCODEPAGE");
        m_w.dxfString(3, "ANSI_1252");
        m_w.sectionEnd();

        m_w.sectionTables();
        m_dxf.writeVPort(m_w);
        m_w.tableLinetypes(3);
        m_dxf.writeLinetype(m_w, DL_LinetypeData("BYBLOCK", "BYBLOCK", 0, 0, 0.0));
        m_dxf.writeLinetype(m_w, DL_LinetypeData("BYLAYER", "BYLAYER", 0, 0, 0.0));
        m_dxf.writeLinetype(m_w, DL_LinetypeData("CONTINUOUS", "Continuous", 0, 0, 0.0));
        m_w.tableEnd();
        m_w.tableLayers(static_cast<int>(m.layers.size()));
        for (const de::Layer& layer : m.layers) {
            const int aci = NearestAci(PaletteRgb(layer.values[de::kLayerColour]));
            const bool visible = layer.values[de::kLayerVisible] != 0;
            // dxflib negates the colour of a layer that is off itself.
            m_dxf.writeLayer(m_w, DL_LayerData(DxfLayerName(layer.name), 0, !visible),
                             DL_Attributes(std::string(), aci, 100, "CONTINUOUS", 1.0));
        }
        m_w.tableEnd();
        m_w.tableStyle(1);
        m_dxf.writeStyle(m_w, DL_StyleData("standard", 0, 2.5, 1.0, 0.0, 0, 2.5, "txt", ""));
        m_w.tableEnd();
        m_dxf.writeView(m_w);
        m_dxf.writeUcs(m_w);
        m_w.tableAppid(2);
        m_dxf.writeAppid(m_w, "ACAD");
        m_dxf.writeAppid(m_w, kXdataApplication);
        m_w.tableEnd();
        m_dxf.writeDimStyle(m_w, 1, 1, 1, 1, 1);
        m_dxf.writeBlockRecord(m_w);
        for (const std::string& name : blocks)
            m_dxf.writeBlockRecord(m_w, name);
        m_w.tableEnd();
        m_w.sectionEnd();

        m_w.sectionBlocks();
        m_dxf.writeBlock(m_w, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(m_w, "*Model_Space");
        m_dxf.writeBlock(m_w, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(m_w, "*Paper_Space");
        m_dxf.writeBlock(m_w, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
        m_dxf.writeEndBlock(m_w, "*Paper_Space0");
        for (const std::string& name : blocks) {
            m_dxf.writeBlock(m_w, DL_BlockData(name, 0, 0.0, 0.0, 0.0));
            m_dxf.writeEndBlock(m_w, name);
        }
        m_w.sectionEnd();

        m_w.sectionEntities();
        for (const std::int32_t n : records) {
            WriteRecord(m.records[static_cast<std::size_t>(n) - 1]);
            if (m_w.Refused()) {
                m_refusedRecord = n;
                return;
            }
        }
        m_w.sectionEnd();
        m_dxf.writeObjects(m_w);
        m_dxf.writeObjectsEnd(m_w);
        m_w.dxfEOF();
    }

private:
    DL_Attributes Attributes(const de::Record& r) const
    {
        const de::Layer& layer = m_c.Model().layers[static_cast<std::size_t>(r.layer)];
        // A record of its layer's colour is BYLAYER.
        const int colour = r.colour == layer.values[de::kLayerColour] ? 256 : NearestAci(PaletteRgb(r.colour));
        return DL_Attributes(DxfLayerName(layer.name), colour, -1, "BYLAYER", 1.0);
    }

    // An LWPOLYLINE at one height: dxflib writes no elevation, so it is
    // added before the vertices.
    void BeginPolyline(int count, double elevation, const DL_Attributes& a)
    {
        m_dxf.writePolyline(m_w, DL_PolylineData(count, 0, 0, 0, elevation), a);
        m_w.dxfReal(38, elevation);
    }

    void Xdata(const std::string& name, const std::vector<double>& heights)
    {
        if (name.empty() && heights.empty())
            return;
        m_w.dxfString(1001, kXdataApplication);
        m_w.dxfString(1000, AnsiToDxfText(name));
        for (const double h : heights)
            m_w.dxfReal(1040, h);
    }

    // Not dxflib's writeInsert: it writes a Z scale of 1 whatever the
    // record's, and no scale when X and Y are 1. The rotation in degrees.
    void WriteInsert(const de::Record& r, const DL_Attributes& a)
    {
        const auto scale = [&](std::size_t i) { return r.reals[i] != 0 ? r.reals[i] : 1.0; };
        m_w.entity("INSERT");
        m_w.dxfString(100, "AcDbEntity");
        m_w.entityAttributes(a);
        m_w.dxfString(100, "AcDbBlockReference");
        m_w.dxfString(2, AnsiToDxfText(r.text));
        m_w.dxfReal(10, r.reals[0]);
        m_w.dxfReal(20, r.reals[1]);
        m_w.dxfReal(30, r.reals[2]);
        if (scale(3) != 1.0 || scale(4) != 1.0 || scale(5) != 1.0) {
            m_w.dxfReal(41, scale(3));
            m_w.dxfReal(42, scale(4));
            m_w.dxfReal(43, scale(5));
        }
        if (r.reals[6] != 0.0)
            m_w.dxfReal(50, r.reals[6]);
    }

    void WriteRecord(const de::Record& r)
    {
        const DL_Attributes a = Attributes(r);
        switch (r.kind) {
        case de::kPoint: {
            if (m_setPoints.count(r.pointNumber))
                break;
            const double z = r.coords[2] == de::kNoElevation ? 0.0 : r.coords[2];
            m_dxf.writePoint(m_w, DL_PointData(r.coords[0], r.coords[1], z), a);
            Xdata(r.name, {});
            break;
        }
        case de::kPline: {
            const auto number = static_cast<std::int32_t>(&r - m_c.Model().records.data()) + 1;
            const double z = r.reals[1] == de::kNoElevation ? 0.0 : r.reals[1];
            if (double radius = 0.0; m_c.PlineGetRadius(number, radius) == de::kOk && r.coords.size() >= 2) {
                m_dxf.writeCircle(m_w, DL_CircleData(r.coords[0], r.coords[1], z, radius), a);
                Xdata(r.name, {});
                break;
            }
            const auto count = static_cast<int>(r.coords.size() / 2);
            // Two points travel as the LINE they come back from, still a PLINE.
            if (count == 2) {
                m_dxf.writeLine(m_w, DL_LineData(r.coords[0], r.coords[1], z, r.coords[2], r.coords[3], z), a);
                Xdata(r.name, {});
                break;
            }
            BeginPolyline(count, z, a);
            for (int i = 0; i < count; ++i)
                m_dxf.writeVertex(m_w, DL_VertexData(r.coords[2 * i], r.coords[2 * i + 1], z, 0.0));
            m_dxf.writePolylineEnd(m_w);
            Xdata(r.name, {});
            break;
        }
        case de::kSet: {
            std::vector<ExportVertex> v;
            if (!SetVertices(m_c, r, v) || v.empty())
                break;
            std::vector<double> heights;
            bool differ = false;
            for (const ExportVertex& e : v) {
                heights.push_back(e.z);
                differ = differ || e.z != v.front().z;
            }
            BeginPolyline(static_cast<int>(v.size()), v.front().z, a);
            for (const ExportVertex& e : v)
                m_dxf.writeVertex(m_w, DL_VertexData(e.x, e.y, v.front().z, e.bulge));
            m_dxf.writePolylineEnd(m_w);
            Xdata(r.name, differ ? heights : std::vector<double>{});
            break;
        }
        case de::kText: {
            std::string text = AnsiToDxfText(r.text);
            const double height = r.reals[3] > 0 ? r.reals[3] : 1.0;
            const double angle = r.reals[4] * std::numbers::pi / 180.0;
            // A text longer than a line dxflib reads goes as an MTEXT, whose
            // chunks are lines of their own; attached at its top left, from
            // left to right, without a width to wrap at.
            if (text.size() > kDxfMaxLine)
                m_dxf.writeMText(m_w,
                                 DL_MTextData(r.reals[0], r.reals[1], r.reals[2], 1.0, 0.0, 0.0, height, 0.0, 1, 1, 1,
                                              1.0, AnsiToMText(r.text), "standard", angle),
                                 a);
            else
                m_dxf.writeText(m_w,
                                DL_TextData(r.reals[0], r.reals[1], r.reals[2], r.reals[0], r.reals[1], r.reals[2],
                                            height, 1.0, 0, 0, 0, text, "standard", angle),
                                a);
            Xdata(r.name, {});
            break;
        }
        case de::kBlock:
            WriteInsert(r, a);
            Xdata(r.name, {});
            break;
        default: break;
        }
    }

    const de::Context& m_c;
    CheckedDxfWriter& m_w;
    DL_Dxf m_dxf;
    std::set<std::int32_t> m_setPoints;
    std::int32_t m_refusedRecord = 0;
};

} // namespace

std::int32_t DwgOut(de::Context& context, std::int32_t asDxf, std::int32_t view, std::int32_t, std::string_view path,
                    std::int32_t& value)
{
    value = 0;
    if (asDxf != 1) {
        const std::int32_t status = GetForeignFormats(context).DwgOut(context, view, path, value);
        return status != de::kOk ? status : value;
    }
    std::vector<std::int32_t> records;
    for (std::int32_t from = 1, record = 0; context.Search4SelectRec(0, 0, from, 0, record) == de::kOk;
         from = record + 1) {
        if (context.ValidRec(record, 0) == de::kOk)
            records.push_back(record);
    }
    const boost::filesystem::path target(win::ToSystemPath(path));
    boost::filesystem::path temporary = target;
    temporary += ".vyk-tmp";
    const auto fail = [&](std::int32_t status) {
        boost::system::error_code ignored;
        boost::filesystem::remove(temporary, ignored);
        value = status;
        return status;
    };
    try {
        CheckedDxfWriter writer(temporary.string());
        if (writer.openFailed())
            return fail(de::kFileCannotBeWritten);
        DxfExporter exporter(context, writer);
        exporter.Write(records);
        writer.close();
        if (const auto& refusal = writer.Refused()) {
            char number[32];
            std::snprintf(number, sizeof number, "%.16g", refusal->value);
            ExchangeLog("[E] DXF export: record " + std::to_string(exporter.RefusedRecord()) + " holds " + number +
                        " (group " + std::to_string(refusal->code) + "), which no DXF number of at most " +
                        std::to_string(kDxflibRealBuffer - 1) + " characters holds; " + std::string(path) +
                        " is not written");
            return fail(de::kDxfNumberUnwritable);
        }
    } catch (const std::exception&) {
        return fail(de::kFileCannotBeWritten);
    }
    boost::system::error_code error;
    boost::filesystem::rename(temporary, target, error);
    return error ? fail(de::kFileCannotBeWritten) : de::kOk;
}

} // namespace Vyk::cad_exchange
