/*
 * Undo by snapshots of the whole model: SetUndoCmd stores a copy, UndoCommand puts the newest back
 * and uses it up, and the oldest go first once the limit is passed.
 */
#include "cad/engine/drawing_engine.h"

namespace Vyk::drawing_engine {

std::int32_t Context::UndoInit(std::int32_t n)
{
    if (n < 0)
        return kInvalidArgument;
    m_undoLimit = n;
    while (static_cast<std::int32_t>(m_undo.size()) > m_undoLimit)
        m_undo.pop_front();
    return kOk;
}

std::int32_t Context::SetUndoCmd()
{
    if (m_undoLimit == 0)
        return kNotSupported;
    m_undo.push_back(m_model);
    while (static_cast<std::int32_t>(m_undo.size()) > m_undoLimit)
        m_undo.pop_front();
    return kOk;
}

std::int32_t Context::SelectUndoRecs(std::int32_t& count) const
{
    count = static_cast<std::int32_t>(m_undo.size());
    return kOk;
}

std::int32_t Context::UndoCommand()
{
    if (m_undo.empty())
        return kNotFound;
    ProjectModel model = std::move(m_undo.back());
    m_undo.pop_back();
    // The older snapshots are set aside during Reset and put back after it, so further undo steps
    // remain.
    std::deque<ProjectModel> kept = std::move(m_undo);
    Reset(std::move(model));
    m_undo = std::move(kept);
    Touch();
    return kOk;
}

} // namespace Vyk::drawing_engine
