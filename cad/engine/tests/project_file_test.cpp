/*
 * Checks that a project survives saving and loading, that damaged input is refused without
 * touching the loaded model, and that a failed save keeps the old file. The fixture tests start
 * from a context filled by FillEveryKind in a temporary folder. The byte-level tests edit the
 * output of WriteProjectBytes, and WithCrc renews the sum at its end where an edit has to get past
 * the checksum. The last test checks the fuzz seeds and can write them out.
 */
#include "cad/engine/project_file.h"
#include "cad/engine/tests/engine_test_support.h"

#include <boost/crc.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace de = Vyk::drawing_engine;
using engine_test::TempFolder;

// A file that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content, so one path can serve for inputs of different sizes. A failed write
// is not reported.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ProjectFileTest : public ::testing::Test
{
protected:
    void SetUp() override { engine_test::FillEveryKind(full, folder); }

    // Declared before the context, so it is destroyed after it.
    TempFolder folder;
    de::Context full;
};

TEST_F(ProjectFileTest, SaveAndLoadGiveBackAnEqualModel)
{
    const std::string path = folder.File("every kind.pro");
    std::int32_t lock = 0;
    ASSERT_EQ(full.WriteProject(0, path, lock), de::kOk);
    EXPECT_EQ(lock, de::kLockNotLocked);
    de::Context read;
    ASSERT_EQ(read.ReadProject(path, lock), de::kOk);
    EXPECT_EQ(lock, de::kLockNotLocked);
    EXPECT_TRUE(read.Model() == full.Model());
    // Spot checks that the comparison covers what matters.
    std::int32_t count = 0, record = 0;
    ASSERT_EQ(read.GetObjectCount(count), de::kOk);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(read.ValidRec(3, 0), de::kInvalidRecord);
    double kp = 0;
    ASSERT_EQ(read.GetDblAttrib("PointTML", "kp", 1, 1, kp), de::kOk);
    // 12.25 is exact in binary, so the comparison needs no tolerance.
    EXPECT_EQ(kp, 12.25);
    ASSERT_EQ(read.PtNum2PtRec(2, record), de::kOk);
    EXPECT_EQ(record, 2);

    // A new file gets the mode the process's umask leaves of 0666.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // With a umask of 022 this expects 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    std::array<std::int32_t, 12> header{};
    ASSERT_EQ(de::Context::ReadProjectHeader(path, header), de::kOk);
    EXPECT_EQ(header[1], 100);
    EXPECT_EQ(header[8], 8);
    EXPECT_EQ(header[9], 2);
}

TEST_F(ProjectFileTest, DamagedFilesFailAndLeaveTheProjectAsItWas)
{
    const std::vector<std::uint8_t> good = de::WriteProjectBytes(full.Model());
    const std::string path = folder.File("damaged.pro");
    de::Context target;
    // The target holds definitions and a point of its own, so a failed read that cleared or half
    // replaced the model would show.
    engine_test::LoadTestDefinitions(target, folder);
    std::int32_t n = 0, r = 0, lock = 0;
    ASSERT_EQ(target.NewPtRec(1, 2, 3, 0, 0, 0, n, r), de::kOk);
    // A copy, not a reference, so it keeps the state from before the failed reads.
    const de::ProjectModel before = target.Model();

    // Cut at every byte, from memory; every 61st through the context's file read.
    for (std::size_t size = 0; size < good.size(); ++size) {
        const std::span<const std::uint8_t> cut(good.data(), size);
        de::ProjectModel out;
        const std::int32_t status = de::ReadProjectBytes(cut, out);
        // A cut may be too short to show the magic, so either refusal passes, but success does
        // not.
        ASSERT_TRUE(status == de::kProjectFileDamaged || status == de::kNotProjectFile) << size;
        if (size % 61 == 0) {
            WriteBytes(path, std::vector<std::uint8_t>(cut.begin(), cut.end()));
            // The context has to pass on the very status the byte reader gave for the same cut.
            ASSERT_EQ(target.ReadProject(path, lock), status) << size;
        }
    }
    // A changed byte anywhere after the header.
    for (std::size_t at = 12; at < good.size(); ++at) {
        std::vector<std::uint8_t> bad = good;
        // Flipping one bit makes the byte differ whatever it held. The loop runs to the end and so
        // covers the stored CRC as well.
        bad[at] ^= 0x20;
        de::ProjectModel out;
        ASSERT_EQ(de::ReadProjectBytes(bad, out), de::kProjectFileDamaged) << at;
    }
    std::vector<std::uint8_t> bad = good;
    bad[good.size() / 2] ^= 1;
    WriteBytes(path, bad);
    EXPECT_EQ(target.ReadProject(path, lock), de::kProjectFileDamaged);
    // Answers for the failed file reads of the cuts above as well as for this last one.
    EXPECT_TRUE(target.Model() == before);
}

// Fixes the CRC after an edit, so that the reader's structural checks answer.
std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> bytes)
{
    // Drops the old sum first. The input needs at least four bytes, since with fewer the
    // subtraction wraps to a huge size.
    bytes.resize(bytes.size() - 4);
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size());
    const std::uint32_t sum = crc.checksum();
    const auto* p = reinterpret_cast<const std::uint8_t*>(&sum);
    bytes.insert(bytes.end(), p, p + 4);
    return bytes;
}

TEST_F(ProjectFileTest, StructuralFaultsBehindAValidChecksum)
{
    const std::vector<std::uint8_t> good = de::WriteProjectBytes(full.Model());
    struct Case
    {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> edit;
        std::int32_t expected;
    };
    // Overwrites a chunk's eight-byte length. The first chunk starts at 12, after the header, and
    // its four-byte tag puts the length at 16.
    const auto lengthAt = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v) {
        std::memcpy(b.data() + at, &v, 8);
    };
    const std::vector<Case> cases = {
        {"first chunk length beyond the end", [&](auto& b) { lengthAt(b, 16, 1ull << 40); }, de::kProjectFileDamaged},
        {"first chunk length one short", [&](auto& b) { lengthAt(b, 16, 1); }, de::kProjectFileDamaged},
        {"newer major version", [](auto& b) { b[8] = 2; }, de::kNewerFormat},
        {"another magic", [](auto& b) { b[0] = 'X'; }, de::kNotProjectFile},
    };
    for (const Case& k : cases) {
        // Each case edits a fresh copy, so the faults do not add up.
        std::vector<std::uint8_t> bytes = good;
        k.edit(bytes);
        de::ProjectModel out;
        EXPECT_EQ(de::ReadProjectBytes(WithCrc(bytes), out), k.expected) << k.what;
    }
    // An unknown chunk of the same major version is skipped.
    std::vector<std::uint8_t> extended(good.begin(), good.end() - 4);
    // A four-byte tag, an eight-byte length of 3 with its lowest byte first, then three bytes of
    // data.
    const std::uint8_t unknown[] = {'N', 'E', 'W', '!', 3, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    extended.insert(extended.end(), std::begin(unknown), std::end(unknown));
    // Room for the sum: WithCrc cuts off the last four bytes, which would otherwise be the end of
    // the new chunk.
    extended.insert(extended.end(), 4, 0);
    de::ProjectModel out;
    ASSERT_EQ(de::ReadProjectBytes(WithCrc(extended), out), de::kOk);
    EXPECT_TRUE(out == full.Model());
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheOldFileWhole)
{
    const std::string path = folder.File("kept.pro");
    std::int32_t lock = 0;
    de::Context first;
    ASSERT_EQ(first.WriteProject(0, path, lock), de::kOk);
    // Differs from the 0644 that a umask of 022 gives a new file, so a kept mode can be told from
    // a default one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::vector<std::uint8_t> before = ReadBytes(path);
    // Without write permission on the folder no entry can be created or renamed in it, though the
    // file itself stays writable for its owner.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    // Root writes into any folder: the save runs as an unprivileged user there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so the fixture's destructors and the exit handlers run in
    // the parent alone.
    if (child == 0) {
        // The group goes first, because a process that has given up root may no longer change it.
        // Exit code 100 marks a failed switch.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        std::int32_t childLock = 0;
        ::_exit(full.WriteProject(0, path, childLock));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The save's status travels as the exit code, which keeps only the low eight bits.
    EXPECT_EQ(WEXITSTATUS(status), de::kFileCannotBeWritten);
    // The folder must be writable again before the successful save below.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(path), before);
    // A successful save keeps the mode of the file it replaces.
    ASSERT_EQ(full.WriteProject(0, path, lock), de::kOk);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    std::size_t files = 0;
    // The comparison adds 1 for each entry that is not an .adf file, so kept.pro alone gives 1.
    for (const auto& entry : boost::filesystem::directory_iterator(folder.Path()))
        files += entry.path().extension() != ".adf";
    EXPECT_EQ(files, 1u); // no temporary left behind
}

TEST(ProjectFileRead, OnlyRegularFiles)
{
    TempFolder folder;
    de::Context c;
    std::int32_t lock = 0;
    EXPECT_EQ(c.ReadProject(folder.Path().string(), lock), de::kFileCannotBeOpened);
    EXPECT_EQ(c.ReadProject(folder.File("missing.pro"), lock), de::kFileCannotBeOpened);
    const std::string fifo = folder.File("fifo.pro");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Nothing has the FIFO open for writing, so a plain blocking open for reading would wait here
    // without end.
    EXPECT_EQ(c.ReadProject(fifo, lock), de::kFileCannotBeOpened);
}

// Writes the fuzz target's seeds when VYK_WRITE_DRAWING_SEEDS names a folder.
TEST(ProjectFileSeeds, WrittenByOurWriter)
{
    // Without the variable the test still checks that each seed reads back.
    const char* out = std::getenv("VYK_WRITE_DRAWING_SEEDS");
    TempFolder folder;
    de::Context every;
    engine_test::FillEveryKind(every, folder);
    de::Context attributes;
    engine_test::LoadTestDefinitions(attributes, folder);
    std::int32_t n = 0, r = 0;
    ASSERT_EQ(attributes.NewPtRec(1, 2, 3, 0, 0, 0, n, r), de::kOk);
    ASSERT_EQ(attributes.PutDblAttrib("PointTML", "kp", r, 1, 1.5), de::kOk);
    de::Context deleted;
    ASSERT_EQ(deleted.NewPtRec(1, 2, 3, 0, 0, 0, n, r), de::kOk);
    ASSERT_EQ(deleted.DeleteRecs(r), de::kOk);
    // The null context stands for a default-constructed model, an empty project.
    const std::pair<const char*, const de::Context*> seeds[] = {
        {"empty.pro", nullptr}, {"every_kind.pro", &every}, {"attributes.pro", &attributes}, {"deleted.pro", &deleted}};
    for (const auto& [name, context] : seeds) {
        const std::vector<std::uint8_t> bytes = de::WriteProjectBytes(context ? context->Model() : de::ProjectModel());
        de::ProjectModel back;
        ASSERT_EQ(de::ReadProjectBytes(bytes, back), de::kOk) << name;
        if (out)
            WriteBytes(std::string(out) + "/" + name, bytes);
    }
}

} // namespace
