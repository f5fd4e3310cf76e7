// Terrain models of a project: links, heights and contours through the
// engine's terrain provider, with the linked and failed layer caches.
#include "cad/drawing/tm_project_file.h"

namespace {

namespace tm_terrain_engine = Vyk::drawing_engine;
constexpr const char* kContourLayer = "CONT";

} // namespace

bool CTMProjectFile::CheckDtm(std::int32_t layer, std::int32_t* value)
{
    std::int32_t a = 0, local = -1, b = 0, state = 0;
    std::int32_t& out = value ? *value : local;
    out = -1;
    Keep(m_engine->CheckDtm(Layer(layer), a, out, b, state));
    return m_lastStatus == 0 && state == 1;
}

bool CTMProjectFile::IsDtmLayerValid(std::int32_t layer)
{
    if (m_dtmLinked.count(layer))
        return true;
    if (m_dtmFailed.count(layer))
        return false;
    const bool linked = CheckDtm(layer, nullptr);
    (linked ? m_dtmLinked : m_dtmFailed).insert(layer);
    return linked;
}

bool CTMProjectFile::DtmLink(std::int32_t layer, std::int32_t& dtm)
{
    if (Keep(m_engine->DtmLink(Layer(layer), dtm)) != 0)
        return false;
    m_dtmLinked.insert(layer);
    m_dtmFailed.erase(layer);
    return true;
}

bool CTMProjectFile::LinkDtmLayer(std::int32_t layer)
{
    const std::int32_t resolved = Layer(layer);
    if (CheckDtm(resolved, nullptr))
        return true;
    double a = 0.0, b = 0.0;
    GetLinkSettings(a, b);
    SetLinkExtents(a, b, true);
    std::int32_t dtm = 0;
    if (DtmLink(resolved, dtm))
        return true;
    CString text;
    text.Format("Could not link DTM layer %s", GetLayerName(resolved).GetString());
    ShowMessage(text);
    return false;
}

bool CTMProjectFile::ComputeDtmEdge(std::int32_t layer, std::int32_t value, std::int32_t* result)
{
    std::int32_t local = 0;
    return Keep(m_engine->DtmEdge(Layer(layer), value, result ? *result : local)) == 0;
}

bool CTMProjectFile::GetDtmElevation(std::int32_t dtm, double x, double y, double& z, std::int32_t* p1,
                                     std::int32_t* p2, std::int32_t* p3)
{
    std::int32_t t1 = 0, t2 = 0, t3 = 0, t4 = 0, found = 0;
    Keep(m_engine->GetDtmElevation(dtm, x, y, t1, t2, t3, t4, found, z));
    if (p1)
        *p1 = t1;
    if (p2)
        *p2 = t2;
    if (p3)
        *p3 = t3;
    if (z == tm_terrain_engine::kNoElevation)
        z = 0.0;
    return found != 0 && m_lastStatus == 0;
}

bool CTMProjectFile::GenerateContours(std::int32_t layer, double a, double b, double first, double third)
{
    const std::int32_t resolved = Layer(layer);
    SetLinkExtents(a, b, false);
    std::int32_t dtm = 0;
    Keep(m_engine->DtmLink(resolved, dtm));
    if (const int cont = GetLayerIndex(kContourLayer); cont >= 0) {
        for (std::int32_t kind = 0; kind <= 4; ++kind)
            m_engine->DeleteObjectsOnLayer(kind, cont);
        if (cont > 0)
            m_engine->DeleteLayer(cont);
    }
    const std::int32_t c = AddLayer(kContourLayer);
    SetContourValues(first, third);
    return Keep(m_engine->GenerateContours(0, resolved, c, c)) == 0;
}

std::int32_t CTMProjectFile::GetLinkSettings(double& a, double& b)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 10> ints{};
    std::array<std::string, 4> texts{};
    const std::int32_t status = Keep(m_engine->GetLinkSettings(reals, ints, texts));
    a = reals[0];
    b = reals[1];
    return status;
}

void CTMProjectFile::SetLinkExtents(double a, double b, bool keep)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 10> ints{};
    std::array<std::string, 4> texts{};
    Keep(m_engine->GetLinkSettings(reals, ints, texts));
    reals[0] = a;
    reals[1] = b;
    if (!keep) {
        ints[0] = 0;
        ints[8] = 0;
    }
    Keep(m_engine->SetLinkSettings(reals, ints, texts));
}

std::int32_t CTMProjectFile::GetContourValues(double& first, double& third)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 13> ints{};
    std::array<std::string, 3> texts{};
    const std::int32_t status = Keep(m_engine->GetContourSettings(reals, ints, texts));
    first = reals[0];
    third = reals[2];
    return status;
}

std::int32_t CTMProjectFile::SetContourValues(double first, double third)
{
    std::array<double, 3> reals{};
    std::array<std::int32_t, 13> ints{};
    std::array<std::string, 3> texts{};
    Keep(m_engine->GetContourSettings(reals, ints, texts));
    reals[0] = first;
    reals[2] = third;
    ints[3] = 0;
    return Keep(m_engine->SetContourSettings(reals, ints, texts));
}
