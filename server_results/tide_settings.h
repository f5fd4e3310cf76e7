#pragma once
// The tide settings as the acquisition program publishes them in
// "TIDE_SETTINGS_BUFFER" and the relay server sends them on: every strategy
// and every source, each behind its type code. Not synchronised.
#include "core/serializable.h"
#include "survey/tide_sources.h"
#include "survey/tide_strategies.h"
#include "survey/unique_ptr_with_id_container.h"

#include <cstdint>
#include <memory>

namespace Vyk::Tides {

using CTideStrategiesContainer = CUniquePtrWithIdContainer<CTideStrategyBase>;
using CTideSourcesContainer = CUniquePtrWithIdContainer<CTideSourceBase>;

// A new observation source for 1, a new file source for 2, each with its
// class's defaults; null for any other code. Throws std::bad_alloc only.
std::unique_ptr<CTideSourceBase> CreateTideSource(std::int32_t type);

class CTideSettingsContainer : public ISerializable
{
public:
    ~CTideSettingsContainer() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Clears, then reads. Throws IArchiveException code 7 for a version
    // other than 1, a count beyond the bytes left and data that ends early
    // (or what an element raises), code 1 for a type code without a class.
    // An element whose id is 0 or already taken gets the next free id of its
    // container. Elements read before the failure stay, the failing one is
    // discarded.
    void serialize_from(IArchive& archive) override;

    // Destroys every strategy and source. Never fails.
    void Clear();
    // The first element with that id, still owned here; null when none.
    CTideStrategyBase* FindStrategy(std::uint32_t id) const;
    CTideSourceBase* FindSource(std::uint32_t id) const;

    CTideStrategiesContainer& Strategies() { return m_strategies; }
    const CTideStrategiesContainer& Strategies() const { return m_strategies; }
    CTideSourcesContainer& Sources() { return m_sources; }
    const CTideSourcesContainer& Sources() const { return m_sources; }

private:
    CTideStrategiesContainer m_strategies;
    CTideSourcesContainer m_sources;
};

} // namespace Vyk::Tides
