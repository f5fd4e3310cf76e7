#pragma once
// Forward-looking sonar pings as the acquisition program publishes them in
// the result buffer "FLS_RESULTS"; the remote displays receive these bytes.
//
// Container, version 1: int32 1, uint32 N, N times (int32 ping number, ping).
// Ping, version 20231127: int32 version, uint32 FirstNumber, double FirstValue,
//   X, Y, Z, SecondValue, ThirdValue, FourthValue, uint8 Flag, double SV,
//   uint32 SecondNumber (only above version 20231126), uint32 B, B beams.
//   81 + B x (84 + 4 x S) bytes for B beams of S samples.
// Beam, version 1: int32 1, int32 Number, 4 doubles, uint32 S, S floats,
//   5 doubles; 84 bytes without samples.
// The container and beam versions are written but not checked on reading.
#include "core/serializable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vyk::FlsResult {

class FlsBeam : public ISerializable
{
public:
    static constexpr std::int32_t kVersion = 1;
    static constexpr std::uint32_t kBytesWithoutSamples = 84;

    FlsBeam() = default;
    FlsBeam(const FlsBeam&) = default;
    FlsBeam& operator=(const FlsBeam&) = default;
    FlsBeam(FlsBeam&&) = default;
    FlsBeam& operator=(FlsBeam&&) = default;
    ~FlsBeam() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Resizes Samples to the count read, then reads them. Throws
    // IArchiveException code 7 when the data ends early or the sample count
    // needs more bytes than are left (checked before resizing).
    void serialize_from(IArchive& archive) override;

    // Every field. Never fails.
    bool operator==(const FlsBeam& other) const;

    std::int32_t Number = 0;
    double FirstValue = 0.0;
    double SecondValue = 0.0;
    double ThirdValue = 0.0;
    double FourthValue = 0.0;
    std::vector<float> Samples;
    double FifthValue = 0.0;
    double SixthValue = 0.0;
    double SeventhValue = 0.0;
    double EighthValue = 0.0;
    double NinthValue = 0.0;
};

class FlsPing : public ISerializable
{
public:
    static constexpr std::int32_t kVersion = 20231127;
    // The last version without SecondNumber.
    static constexpr std::int32_t kVersionWithoutSecondNumber = 20231126;
    static constexpr std::uint32_t kBytesWithoutBeams = 81;

    FlsPing() = default;
    FlsPing(const FlsPing&) = default;
    FlsPing& operator=(const FlsPing&) = default;
    FlsPing(FlsPing&&) = default;
    FlsPing& operator=(FlsPing&&) = default;
    ~FlsPing() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Reads in place: the beams are resized to the count read and each is
    // read over the beam already there; SecondNumber keeps its value for a
    // version of 20231126 or below. Throws IArchiveException code 7 when the
    // data ends early or the beam count needs more bytes than are left
    // (checked before resizing).
    void serialize_from(IArchive& archive) override;

    // Every field. Never fails.
    bool operator==(const FlsPing& other) const;

    std::uint32_t FirstNumber = 0;
    double FirstValue = 0.0;
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double SecondValue = 0.0;
    double ThirdValue = 0.0;
    double FourthValue = 0.0;
    std::uint8_t Flag = 0;
    double SV = 0.0;
    std::vector<FlsBeam> Beams;
    std::uint32_t SecondNumber = 0;
};

// Pings by number, kept in the order of their first insertion; replacing the
// ping of a number keeps its place.
class FlsResultsContainer : public ISerializable
{
public:
    static constexpr std::int32_t kVersion = 1;

    FlsResultsContainer() = default;
    FlsResultsContainer(const FlsResultsContainer&) = default;
    FlsResultsContainer& operator=(const FlsResultsContainer&) = default;
    ~FlsResultsContainer() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Clears, then reads N numbered pings; a number met again is read over
    // the ping already held under it. Throws IArchiveException code 7 when
    // the data ends early or the ping count needs more bytes than are left;
    // the pings read before a failure stay, the failing one is dropped (a
    // ping already held under its number stays as it was).
    void serialize_from(IArchive& archive) override;

    // Never fails.
    void Clear();
    // Stores the ping under its number, moving its beams; replaces a ping
    // stored there in its place. Throws std::bad_alloc only.
    void SetPing(std::int32_t number, FlsPing& ping);
    // A copy of the ping, or nothing. Throws std::bad_alloc only.
    std::optional<FlsPing> FindPing(std::int32_t number) const;
    // In container order. Throws std::bad_alloc only.
    std::vector<std::int32_t> GetPingNumbers() const;
    // "Dumping Fls result. <N> pings", then per ping "Ping: ", "Beams: ",
    // "SV: ", "Position -X: <x> Y: <y> Z: <z>" and an empty line.
    // Throws std::bad_alloc only.
    std::string Dump() const;

private:
    FlsPing* Find(std::int32_t number);

    std::vector<std::pair<std::int32_t, FlsPing>> m_pings;
    // Ping number to its place in m_pings.
    std::unordered_map<std::int32_t, std::size_t> m_places;
};

} // namespace Vyk::FlsResult
