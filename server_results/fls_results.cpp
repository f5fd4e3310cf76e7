/*
 * Turns sonar pings into bytes and back, and keeps them by number. Writing and reading go down the
 * same nesting: the container handles numbered pings, a ping its beams, a beam its samples, so the
 * field order in each pair of functions must be changed on both sides at once. Each level checks
 * the count it has read before allocating for it. The container keeps its pings in a vector, which
 * gives the order, beside a map from number to vector index, and the two must be changed together.
 */
#include "server_results/fls_results.h"

#include "server_results/archive_bounds.h"

#include <sstream>

namespace Vyk::FlsResult {

void FlsBeam::serialize_to(IArchive& archive, unsigned /*flags*/) const
{
    // A beam takes 84 bytes plus 4 for each sample: with 256 samples that is 84 + 1024 = 1108. The
    // sample count sits between the fourth and fifth value, so a reader that takes a wrong number
    // of samples misplaces the last five doubles too.
    archive.WriteInt32(kVersion).WriteInt32(Number);
    archive.WriteDouble(FirstValue).WriteDouble(SecondValue).WriteDouble(ThirdValue).WriteDouble(FourthValue);
    archive.WriteUInt32(static_cast<std::uint32_t>(Samples.size()));
    for (float sample : Samples)
        archive.WriteFloat(sample);
    archive.WriteDouble(FifthValue).WriteDouble(SixthValue).WriteDouble(SeventhValue).WriteDouble(EighthValue);
    archive.WriteDouble(NinthValue);
}

void FlsBeam::serialize_from(IArchive& archive)
{
    // Every version is read alike.
    std::int32_t version = 0;
    archive.ReadInt32(version).ReadInt32(Number);
    archive.ReadDouble(FirstValue).ReadDouble(SecondValue).ReadDouble(ThirdValue).ReadDouble(FourthValue);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, sizeof(float));
    // Getting the full count back allows one resize followed by reads in place. Any other result
    // selects the loop below, where memory grows only with samples that were really read.
    if (Results::ReserveForCount(archive, count) == count) {
        Samples.resize(count);
        for (float& sample : Samples)
            archive.ReadFloat(sample);
    } else {
        // The archive cannot tell what is left: grow with what is read.
        Samples.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            float sample = 0.0f;
            archive.ReadFloat(sample);
            Samples.push_back(sample);
        }
    }
    archive.ReadDouble(FifthValue).ReadDouble(SixthValue).ReadDouble(SeventhValue).ReadDouble(EighthValue);
    archive.ReadDouble(NinthValue);
}

bool FlsBeam::operator==(const FlsBeam& other) const
{
    // Doubles and samples compare by value, so a beam holding a NaN is unequal even to itself.
    return Number == other.Number && FirstValue == other.FirstValue && SecondValue == other.SecondValue &&
           ThirdValue == other.ThirdValue && FourthValue == other.FourthValue && Samples == other.Samples &&
           FifthValue == other.FifthValue && SixthValue == other.SixthValue && SeventhValue == other.SeventhValue &&
           EighthValue == other.EighthValue && NinthValue == other.NinthValue;
}

bool FlsPing::operator==(const FlsPing& other) const
{
    return FirstNumber == other.FirstNumber && FirstValue == other.FirstValue && X == other.X && Y == other.Y &&
           Z == other.Z && SecondValue == other.SecondValue && ThirdValue == other.ThirdValue &&
           FourthValue == other.FourthValue && Flag == other.Flag && SV == other.SV && Beams == other.Beams &&
           SecondNumber == other.SecondNumber;
}

void FlsPing::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(kVersion).WriteUInt32(FirstNumber);
    archive.WriteDouble(FirstValue).WriteDouble(X).WriteDouble(Y).WriteDouble(Z);
    archive.WriteDouble(SecondValue).WriteDouble(ThirdValue).WriteDouble(FourthValue);
    // SecondNumber goes in front of the beam count although it is the last field of the class; the
    // reader depends on this position.
    archive.WriteUInt8(Flag).WriteDouble(SV).WriteUInt32(SecondNumber);
    archive.WriteUInt32(static_cast<std::uint32_t>(Beams.size()));
    for (const FlsBeam& beam : Beams)
        beam.serialize_to(archive, flags);
}

void FlsPing::serialize_from(IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version).ReadUInt32(FirstNumber);
    archive.ReadDouble(FirstValue).ReadDouble(X).ReadDouble(Y).ReadDouble(Z);
    archive.ReadDouble(SecondValue).ReadDouble(ThirdValue).ReadDouble(FourthValue);
    archive.ReadUInt8(Flag).ReadDouble(SV);
    // Data of version 20231126 has the beam count here instead. Reading SecondNumber from it would
    // take the count for the number and shift everything after it.
    if (version > kVersionWithoutSecondNumber)
        archive.ReadUInt32(SecondNumber);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, FlsBeam::kBytesWithoutSamples);
    if (Results::ReserveForCount(archive, count) == count) {
        Beams.resize(count);
        for (FlsBeam& beam : Beams)
            beam.serialize_from(archive);
        return;
    }
    // The archive cannot tell what is left: keep the beams already there,
    // append the others as they are read.
    if (Beams.size() > count)
        Beams.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i < Beams.size()) {
            Beams[i].serialize_from(archive);
            continue;
        }
        // A new beam is read into a local first, so one that fails half-way is not appended.
        FlsBeam beam;
        beam.serialize_from(archive);
        Beams.push_back(std::move(beam));
    }
}

void FlsResultsContainer::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(kVersion).WriteUInt32(static_cast<std::uint32_t>(m_pings.size()));
    for (const auto& [number, ping] : m_pings) {
        archive.WriteInt32(number);
        ping.serialize_to(archive, flags);
    }
}

void FlsResultsContainer::serialize_from(IArchive& archive)
{
    Clear();
    // Every version is read alike.
    std::int32_t version = 0;
    std::uint32_t count = 0;
    archive.ReadInt32(version).ReadUInt32(count);
    // A ping number and a ping of the oldest layout at the least.
    constexpr std::uint32_t kSmallestEntry = 4 + FlsPing::kBytesWithoutBeams - 4;
    // The smallest entry is 4 bytes of number plus the 81 of a ping without beams, less the 4 of
    // SecondNumber, which old layouts lack: 81 bytes. With 810 bytes left, a count of 11 is
    // refused.
    Results::RequireBytesForCount(archive, count, kSmallestEntry);
    m_pings.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t number = 0;
        archive.ReadInt32(number);
        // Read over a copy of the ping held under the number, so a ping that
        // fails half-way never replaces it.
        FlsPing* held = Find(number);
        // Starting from the held ping means that a repeated number in an old layout keeps the
        // SecondNumber already stored under it; a new number starts from 0.
        FlsPing ping = held != nullptr ? *held : FlsPing();
        ping.serialize_from(archive);
        SetPing(number, ping);
    }
}

void FlsResultsContainer::Clear()
{
    m_pings.clear();
    m_places.clear();
}

// The pointer leads into m_pings, so it is valid only until the vector grows or is cleared.
FlsPing* FlsResultsContainer::Find(std::int32_t number)
{
    const auto place = m_places.find(number);
    return place == m_places.end() ? nullptr : &m_pings[place->second].second;
}

void FlsResultsContainer::SetPing(std::int32_t number, FlsPing& ping)
{
    if (FlsPing* held = Find(number)) {
        *held = std::move(ping);
        return;
    }
    // The ping is appended before its index is recorded, so size() - 1 is its place: the third new
    // number gets index 2. Single pings are never removed, so stored indices stay right until
    // Clear.
    m_pings.emplace_back(number, std::move(ping));
    m_places.emplace(number, m_pings.size() - 1);
}

std::optional<FlsPing> FlsResultsContainer::FindPing(std::int32_t number) const
{
    const auto place = m_places.find(number);
    if (place == m_places.end())
        return std::nullopt;
    return m_pings[place->second].second;
}

std::vector<std::int32_t> FlsResultsContainer::GetPingNumbers() const
{
    std::vector<std::int32_t> numbers;
    numbers.reserve(m_pings.size());
    for (const auto& entry : m_pings)
        numbers.push_back(entry.first);
    return numbers;
}

std::string FlsResultsContainer::Dump() const
{
    std::ostringstream text;
    text << "Dumping Fls result. " << static_cast<unsigned long>(m_pings.size()) << " pings\n";
    for (const auto& [number, ping] : m_pings) {
        text << "Ping: " << number << '\n';
        text << "Beams: " << static_cast<unsigned long>(ping.Beams.size()) << '\n';
        text << "SV: " << ping.SV << '\n';
        text << "Position -"
             << "X: " << ping.X << " "
             << "Y: " << ping.Y << " "
             << "Z: " << ping.Z << '\n';
        text << '\n';
    }
    return text.str();
}

} // namespace Vyk::FlsResult
