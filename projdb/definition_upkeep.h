#pragma once
// Bringing the definitions of an older setup up to date as it is loaded:
// driver codes and classes of old system definitions, retired driver codes,
// the "ASCII Logger" system every setup has, old height definitions turned
// into tide strategies and sources, and the GNSS position header records
// (RecIds 73, 164, 181, 199, 205) turned into the current RecId 258.
#include "survey/tide_sources.h"
#include "survey/tide_strategies.h"
#include "survey/unique_ptr_with_id_container.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

class CHdrList;
class CNodeDefList;
class CObsDefList;
class CSysDefList;

// ---- System definitions (776-byte records) ---------------------------------

// A record of version 0 (low byte at 4) gets the new driver code and class
// of an old code, and a code below 10000 is renumbered (1234: 120034); the
// version field is left alone. True, nothing done, for a version of 1 or
// more; false after an upgrade and for null.
bool UpgradeSystemDefinition(std::uint8_t* system);
// Replaces the five retired driver codes in every record; true when any was
// replaced. Never fails.
bool ReplaceRetiredDriverCodes(CSysDefList& systems);
// Appends the "ASCII Logger" system (driver 150133) unless the list has one;
// its system number, the largest held plus 1, goes to systemNumber (left
// alone when nothing is added). Throws std::bad_alloc.
void EnsureAsciiLoggerSystem(CSysDefList& systems, int& systemNumber);

// ---- Tide settings ----------------------------------------------------------

using TideStrategyContainer = Vyk::CUniquePtrWithIdContainer<Vyk::Tides::CTideStrategyBase>;
using TideSourceContainer = Vyk::CUniquePtrWithIdContainer<Vyk::Tides::CTideSourceBase>;

// Appends an item; an id of 0 or one already taken is replaced by the
// container's next free id first. Returns the item's id; 0 (nothing added)
// for a null item. Throws std::bad_alloc.
std::uint32_t AddTideSource(TideSourceContainer& sources, std::unique_ptr<Vyk::Tides::CTideSourceBase> source);
std::uint32_t AddTideStrategy(TideStrategyContainer& strategies,
                              std::unique_ptr<Vyk::Tides::CTideStrategyBase> strategy);
// The first strategy of the kind; null when none.
Vyk::Tides::CTideStrategyBase* FindTideStrategyByKind(const TideStrategyContainer& strategies, int kind);

// What the height conversion needs of the computation definitions: the
// largest time-out of an observation type over them (GetMaxTypeTimeOutAll).
class IComputationTimeOuts
{
public:
    virtual ~IComputationTimeOuts() = default;
    // Seconds; never fails.
    virtual int GetMaxTypeTimeOutAll(int observationType, bool zeroIfUnset, bool usedOnly) const = 0;
};

// Old height definitions (1088-byte records, in file order) to tide
// strategies: while every definition met equals the first (and always for
// the disabled and MWLM kinds) an existing strategy of the kind is reused;
// otherwise each gets a new strategy with its tide sources. One converter
// per loaded block.
class CHeightDefConverter
{
public:
    static constexpr std::size_t kRecordSize = 1088;

    // Every input may be null: then each conversion answers 0. The lists and
    // containers stay the caller's and must outlive the converter.
    CHeightDefConverter(const CNodeDefList* nodes, const CObsDefList* observations,
                        const IComputationTimeOuts* computations, TideStrategyContainer* strategies,
                        TideSourceContainer* sources);

    // The id of the strategy that serves the definition; 0 for a missing
    // input, a record shorter than 1088 bytes, an unknown kind or a strategy
    // that found no source. Throws std::bad_alloc only.
    int ConvertHeightDefinition(std::span<const std::uint8_t> record);
    int ConvertHeightDefinition(const std::uint8_t* record)
    {
        return record == nullptr ? 0 : ConvertHeightDefinition(std::span<const std::uint8_t>(record, kRecordSize));
    }

    // True while every definition converted equals the first.
    bool AllEqual() const { return m_allEqual; }

private:
    bool FillStrategy(Vyk::Tides::CTideStrategyBase& strategy, int kind, std::span<const std::uint8_t> record);
    bool AddObservationSource(Vyk::Tides::CTideStrategyWithSources& strategy, const std::uint8_t* obs);

    const CNodeDefList* m_nodes;
    const CObsDefList* m_observations;
    const IComputationTimeOuts* m_computations;
    TideStrategyContainer* m_strategies;
    TideSourceContainer* m_sources;
    bool m_firstCall = true;
    bool m_allEqual = true;
    std::uint8_t m_first[kRecordSize] = {};
};

// True when two 1088-byte height definitions are equal field by field
// (paths compared as texts). Never fails; false for a short record.
bool HeightDefinitionsEqual(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// ---- GNSS position header records -------------------------------------------

inline constexpr int kGnssRecord205Size = 664;
inline constexpr int kGnssRecord258Size = 712;

// When no RecId 73 entry has an event link, each RecId 73 record present at
// the start becomes a RecId 205 record (standard deviations the defaults in
// survey units) appended with its link, and every RecId 73 entry is then
// removed. Throws std::bad_alloc.
void UpgradeGnssRecords73(CHdrList& header);
// RecIds 164, 181 and 199 to RecId 205, each source then removed. Throws
// std::bad_alloc.
void UpgradeGnssRecordsTo205(CHdrList& header);
// RecIds 73 and 205 to RecId 258, the sources removed; without any event
// link among the sources the first records without link get state 1. The
// number of RecId 258 records made or found. Throws std::bad_alloc.
int UpgradeGnssRecordsTo258(CHdrList& header);

// ---- Overriding values --------------------------------------------------------

// A definition's value with its reference field, for ApplyValueOverride.
struct sOverrideTarget
{
    double reference = 0.0;
};
// A value with three version stamps.
struct sStampedValue
{
    double value = 0.0;
    int stamps[3] = {0, 0, 0};
};
// Takes a given overriding value that differs (true: changed); copies the
// value to the target's reference when a target is given. Never fails.
bool ApplyValueOverride(double& value, sOverrideTarget* target, const double* overriding);
// Stamp 1 above `version`: cleared, the overriding value (or the default)
// taken; else a differing overriding value taken; stamps 2 and 3 above
// `version` cleared. True when anything changed. Never fails.
bool ApplyValueOverrideWithStamps(sStampedValue& definition, sOverrideTarget* target, const double* overriding,
                                  int version, double fallback);
