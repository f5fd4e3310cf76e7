/*
 * Gives a new model its first layer and an empty point table, and maps attribute names to indexes
 * by a linear search.
 */
#include "cad/engine/project_model.h"

namespace Vyk::drawing_engine {

Layer DefaultLayerZero()
{
    Layer layer;
    layer.name = "0";
    layer.values = {7, 7, 0, 0, 1, 0, 0, 0, 0};
    return layer;
}

// Slot 0 of pointRecords belongs to no point, so numbering starts at 1.
ProjectModel::ProjectModel() : layers{DefaultLayerZero()}, pointRecords(1, 0) {}

std::int32_t ProjectModel::FindName(const std::string& name) const
{
    for (std::size_t i = 0; i < attributeNames.size(); ++i) {
        if (attributeNames[i] == name)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t ProjectModel::InternName(const std::string& name)
{
    const std::int32_t found = FindName(name);
    if (found >= 0)
        return found;
    attributeNames.push_back(name);
    return static_cast<std::int32_t>(attributeNames.size() - 1);
}

} // namespace Vyk::drawing_engine
