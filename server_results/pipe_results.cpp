/*
 * Writes, reads and compares pipe lay result records through an IArchive, field by field. A record
 * starts with its version byte, and each position inside it carries a version byte of its own.
 * Reading follows the same steps as writing, so a change to one belongs in the other too. The
 * first four positions come before the catenary and the rest after raw_block1, because the later
 * group belongs to the part that only version 5 has.
 */
#include "server_results/pipe_results.h"

#include <cstring>

namespace Vyk::Pipe {

// Doubles compare exactly, so a position that holds a NaN differs even from itself. The array
// comparison in PipeHandlingResults goes through this operator.
bool operator==(const PipePosition& a, const PipePosition& b)
{
    return a.position == b.position && a.value10 == b.value10 && a.value11 == b.value11;
}

void WritePipePositionItem(IArchive& archive, const PipePosition& position)
{
    archive.WriteUInt8(1);
    Anchor::WriteAnchorPositionFields(archive, position.position);
    archive.WriteDouble(position.value10).WriteDouble(position.value11);
}

void ReadPipePositionItem(IArchive& archive, PipePosition& position)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    // Checked before the fields, because another layout could be misread without any error.
    if (version != 1)
        archive.Error(ARCHIVE_BAD_SCHEMA, "PipePosition");
    Anchor::ReadAnchorPositionFields(archive, position.position);
    archive.ReadDouble(position.value10).ReadDouble(position.value11);
}

namespace {
// Stores in the archives' byte order, which is the host's (see ByteVectorArchive).
template <typename T>
void PutPipeParameter(std::array<std::uint8_t, PipeHandlingResults::kParameterBlockSize>& block, std::size_t offset,
                      T value)
{
    // memcpy copes with an offset that does not suit the alignment of T. Nothing checks the range:
    // offset plus the size of T must stay within the block.
    std::memcpy(block.data() + offset, &value, sizeof value);
}
} // namespace

PipeHandlingResults::PipeHandlingResults()
{
    // The producer's defaults, sent as they are while the buffer is off.
    for (std::size_t offset : {4, 12, 20, 28})
        PutPipeParameter(parameter_block, offset, std::int32_t{-1});
    // The argument's type sets the width: 3.0 fills eight bytes, while a plain 3 would fill four
    // as an int.
    PutPipeParameter(parameter_block, 40, 33.7);
    PutPipeParameter(parameter_block, 48, 18.5);
    PutPipeParameter(parameter_block, 56, 12.343);
    PutPipeParameter(parameter_block, 64, 8.0);
    PutPipeParameter(parameter_block, 72, 3.0);
    PutPipeParameter(parameter_block, 80, 15.0);
    PutPipeParameter(parameter_block, 168, 87.6);
    PutPipeParameter(parameter_block, 176, 100.0);
    PutPipeParameter(parameter_block, 184, 7.0);
    PutPipeParameter(parameter_block, 192, 120.0);
    PutPipeParameter(parameter_block, 300, std::int32_t{1});
    PutPipeParameter(parameter_block, 308, std::int32_t{1});
    PutPipeParameter(parameter_block, 312, std::uint32_t{6});
}

void PipeHandlingResults::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteUInt8(kVersion);
    archive.WriteUInt32(header_value);
    // serialize_from reads this through CVYKTime itself, so both must keep to one form.
    Anchor::WriteRecordTime(archive, time);
    for (std::size_t i = 0; i < 4; ++i)
        WritePipePositionItem(archive, positions[i]);
    archive.WriteString(text);
    for (double value : values)
        archive.WriteDouble(value);
    catenary.serialize_to(archive, flags);
    archive.WriteBytes(raw_block1.data(), static_cast<std::int32_t>(raw_block1.size()));
    for (std::size_t i = 4; i < kPositionCount; ++i)
        WritePipePositionItem(archive, positions[i]);
    archive.WriteBytes(parameter_block.data(), static_cast<std::int32_t>(parameter_block.size()));
    archive.WriteBytes(raw_block2.data(), static_cast<std::int32_t>(raw_block2.size()));
}

void PipeHandlingResults::serialize_from(IArchive& archive)
{
    std::uint8_t version = 0;
    archive.ReadUInt8(version);
    if (version < 1 || version > kVersion)
        archive.Error(ARCHIVE_BAD_SCHEMA, "PipeHandlingResults");
    archive.ReadUInt32(header_value);
    time.serialize_from(archive);
    for (std::size_t i = 0; i < 4; ++i)
        ReadPipePositionItem(archive, positions[i]);
    archive.ReadString(text);
    for (double& value : values)
        archive.ReadDouble(value);
    catenary.serialize_from(archive);
    // Versions 1 to 4 end here. In a reused record the later positions and blocks still hold
    // earlier data unless Reset ran first.
    if (version < kVersion)
        return;
    archive.ReadBytes(raw_block1.data(), static_cast<std::int32_t>(raw_block1.size()));
    for (std::size_t i = 4; i < kPositionCount; ++i)
        ReadPipePositionItem(archive, positions[i]);
    archive.ReadBytes(parameter_block.data(), static_cast<std::int32_t>(parameter_block.size()));
    archive.ReadBytes(raw_block2.data(), static_cast<std::int32_t>(raw_block2.size()));
}

bool PipeHandlingResults::operator==(const PipeHandlingResults& other) const
{
    // The blocks compare by byte: 0.0 and -0.0 are equal in values but differ in parameter_block.
    return header_value == other.header_value && positions == other.positions && text == other.text &&
           values == other.values && catenary == other.catenary && raw_block1 == other.raw_block1 &&
           parameter_block == other.parameter_block && raw_block2 == other.raw_block2;
}

} // namespace Vyk::Pipe
