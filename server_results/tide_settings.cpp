/*
 * Saves and restores the tide strategies and tide sources of a settings container and finds either
 * by id. The stream holds a version, then the strategies, then the sources, each list led by its
 * count. Because the elements are polymorphic, a type code goes ahead of each one; the reader
 * passes it to a factory to get an object of the right class and lets that object read the rest.
 */
#include "server_results/tide_settings.h"

#include "projdb/definition_upkeep.h"
#include "server_results/archive_bounds.h"

namespace Vyk::Tides {

namespace tide_settings_detail {

constexpr std::int32_t kVersion = 1;
// Type code, then at least the base part of the element: a strategy's
// version, name length and id, a source's version and id.
constexpr std::uint64_t kSmallestStrategyBytes = 4 + 4 + 4 + 4;
constexpr std::uint64_t kSmallestSourceBytes = 4 + 4 + 4;

template <typename T> T* FindFirstWithId(const CUniquePtrWithIdContainer<T>& container, std::uint32_t id)
{
    // Empty slots are skipped, and with repeated ids the first one in the container wins.
    for (const auto& item : container)
        if (item && item->GetId() == id)
            return item.get();
    return nullptr;
}

} // namespace tide_settings_detail

std::unique_ptr<CTideSourceBase> CreateTideSource(std::int32_t type)
{
    switch (type) {
    case TIDE_SOURCE_OBSERVATION:
        return std::make_unique<CTideSourceObservation>();
    case TIDE_SOURCE_FILE:
        return std::make_unique<CTideSourceFile>();
    default:
        // An unlisted code gives null, which serialize_from reports as an archive error. A new
        // source type needs its case here before saved settings holding it can be read back.
        return nullptr;
    }
}

void CTideSettingsContainer::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(tide_settings_detail::kVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_strategies.size()));
    for (const auto& strategy : m_strategies) {
        // Written outside the element's own data, since the reader must know the class before
        // there is an object to read into.
        archive.WriteInt32(strategy->GetModel());
        strategy->serialize_to(archive, flags);
    }
    archive.WriteUInt32(static_cast<std::uint32_t>(m_sources.size()));
    for (const auto& source : m_sources) {
        archive.WriteInt32(source->GetType());
        source->serialize_to(archive, flags);
    }
}

void CTideSettingsContainer::serialize_from(IArchive& archive)
{
    namespace d = tide_settings_detail;
    // Old contents go before anything is read, so a failure further down does not bring the
    // earlier settings back.
    Clear();
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != d::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideSettingsContainer::serialize_from");

    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, d::kSmallestStrategyBytes);
    m_strategies.Items().reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t type = 0;
        archive.ReadInt32(type);
        auto strategy = CreateTideStrategy(type);
        if (!strategy)
            archive.Error(ARCHIVE_GENERIC, "Failed to create CTideStrategyBase in "
                                           "Vyk::Tides::CTideSettingsContainer::serialize_from");
        strategy->serialize_from(archive);
        ::AddTideStrategy(m_strategies, std::move(strategy));
    }

    archive.ReadUInt32(count);
    // The same variable now holds the number of sources. At a minimum of 12 bytes each, a count of
    // 5 needs at least 60 bytes left before space is reserved.
    Results::RequireBytesForCount(archive, count, d::kSmallestSourceBytes);
    m_sources.Items().reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t type = 0;
        archive.ReadInt32(type);
        auto source = CreateTideSource(type);
        if (!source)
            archive.Error(ARCHIVE_GENERIC, "Failed to create CTideSourceBase in "
                                           "Vyk::Tides::CTideSettingsContainer::serialize_from");
        source->serialize_from(archive);
        ::AddTideSource(m_sources, std::move(source));
    }
}

void CTideSettingsContainer::Clear()
{
    m_strategies.clear();
    m_sources.clear();
}

CTideStrategyBase* CTideSettingsContainer::FindStrategy(std::uint32_t id) const
{
    return tide_settings_detail::FindFirstWithId(m_strategies, id);
}

CTideSourceBase* CTideSettingsContainer::FindSource(std::uint32_t id) const
{
    return tide_settings_detail::FindFirstWithId(m_sources, id);
}

} // namespace Vyk::Tides
