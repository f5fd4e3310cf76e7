// The list pattern, shown on the observation and node lists.
#include "projdb/definition_list.h"

#include "core/program_messages.h"
#include "ipc/named_ipc_buffer.h"
#include "ipc/tests/ipc_test_support.h"
#include "projdb/anchor_defs.h"
#include "projdb/blockfile/block_file.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/echosounder_defs.h"
#include "projdb/filter_defs.h"
#include "projdb/height_defs.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/system_defs.h"
#include "projdb/tests/block_file_test_support.h"
#include "projdb/tests/definition_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace definition_list_test {

using projdb_test::IdsOf;
using projdb_test::ObsRecord;
using projdb_test::Owned;
namespace rb = Vyk::RecordBytes;

Owned<CObsDefList>* Fill(Owned<CObsDefList>& list, const std::vector<int>& ids)
{
    for (const int id : ids)
        list.AppendCopy(ObsRecord(id, 1, 1).data());
    return &list;
}

TEST(DefinitionListCompare, CountsKeysAndBytes)
{
    Owned<CObsDefList> empty1;
    Owned<CObsDefList> empty2;
    EXPECT_EQ(empty1.Compare(empty2), 0);

    Owned<CObsDefList> three;
    Owned<CObsDefList> two;
    Fill(three, {1, 2, 3});
    Fill(two, {1, 2});
    EXPECT_EQ(three.Compare(two), 1);
    EXPECT_EQ(two.Compare(three), -1);

    Owned<CObsDefList> reordered;
    Fill(reordered, {3, 1, 2});
    EXPECT_EQ(three.Compare(reordered), 0);

    Owned<CObsDefList> missing;
    Fill(missing, {1, 2, 4});
    EXPECT_EQ(three.Compare(missing), 999);

    // A content difference: -1 or 1 by the first differing byte.
    Owned<CObsDefList> changed;
    Fill(changed, {1, 2, 3});
    rb::WriteInt32(changed.Bytes(changed.FindObservationById(2)), ObsDefLayout::kType, 7);
    EXPECT_EQ(three.Compare(changed), -1);
    EXPECT_EQ(changed.Compare(three), 1);
}

TEST(DefinitionListCompare, KeyZeroIs999EvenAgainstKeyZero)
{
    Owned<CObsDefList> a;
    Owned<CObsDefList> b;
    Fill(a, {0});
    Fill(b, {5});
    EXPECT_EQ(a.Compare(b), 999);
    Owned<CObsDefList> c;
    Fill(c, {0});
    EXPECT_EQ(a.Compare(c), 999);
}

TEST(DefinitionListCopy, DeepCopiesAndNullOrSelfChangeNothing)
{
    Owned<CObsDefList> source;
    Fill(source, {4, 5});
    Owned<CObsDefList> copy(&source);
    EXPECT_EQ(IdsOf(copy, 0), (std::vector<int>{4, 5}));
    EXPECT_NE(copy.GetRecordAt(0), source.GetRecordAt(0));
    EXPECT_EQ(copy.Compare(source), 0);

    Owned<CObsDefList> target;
    Fill(target, {9});
    target.CopyFrom(nullptr);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{9}));
    target.CopyFrom(&target);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{9}));
    target.CopyFrom(&source);
    EXPECT_EQ(IdsOf(target, 0), (std::vector<int>{4, 5}));

    Owned<CObsDefList> fromNull(nullptr);
    EXPECT_TRUE(fromNull.IsEmpty());
}

TEST(DefinitionListLending, BorrowedRecordsAreNeverFreedByTheBorrower)
{
    Owned<CNodeDefList> source;
    source.AppendCopy(projdb_test::NodeRecord(1, 1, 3, 7).data());
    source.AppendCopy(projdb_test::NodeRecord(2, 2, 3, 8).data());
    {
        CNodeDefList borrower;
        EXPECT_TRUE(borrower.LendOfObject(7, &source, false));
        ASSERT_EQ(borrower.GetCount(), 1);
        EXPECT_EQ(borrower.GetRecordAt(0), source.GetRecordAt(0));
        EXPECT_TRUE(borrower.IsBorrowed(source.GetRecordAt(0)));
        // A copy query of the borrower empties it without freeing.
        EXPECT_TRUE(borrower.AppendOfObject(8, &source, false));
        EXPECT_NE(borrower.GetRecordAt(0), source.GetRecordAt(1));
        EXPECT_TRUE(borrower.LendOfObject(7, &source, true));
        borrower.DeleteAll();
    }
    // The source still owns both (the sanitizer would report a double free).
    EXPECT_EQ(IdsOf(source, 0), (std::vector<int>{1, 2}));

    CLentRecordList lent;
    Owned<CObsDefList> observations;
    observations.AppendCopy(ObsRecord(1, 1, 1, 5, 6).data());
    const int from = 5;
    const int to = 6;
    observations.LendByNodes(lent, &from, &to);
    ASSERT_EQ(lent.GetCount(), 1);
    EXPECT_EQ(lent.GetHead(), observations.GetRecordAt(0));
    observations.LendByNodes(lent, nullptr, &to);
    EXPECT_TRUE(lent.IsEmpty());
}

class DefinitionListFile : public projdb_test::TempFolderTest
{
};

TEST_F(DefinitionListFile, EmptyListSavesAnEmptyBlockThatLoadsNothing)
{
    CFile file;
    Create(file);
    Owned<CObsDefList> empty;
    EXPECT_EQ(empty.Save(file), 1);
    file.Close();
    const std::string bytes = Content();
    std::string header;
    projdb_test::AppendInt32(header, 40);
    projdb_test::AppendInt32(header, 0);
    EXPECT_EQ(bytes, header);

    CFile in;
    OpenWith(in, bytes);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadRecords(in), 1);
    EXPECT_TRUE(loaded.IsEmpty());
}

TEST_F(DefinitionListFile, SaveAndLoadKeepTheRecordsInOrder)
{
    Owned<CObsDefList> list;
    Fill(list, {3, 1, 2});
    CFile file;
    Create(file);
    list.Save(file);
    file.SeekToBegin();
    Owned<CObsDefList> loaded;
    Fill(loaded, {9});
    EXPECT_EQ(loaded.LoadRecords(file), 1);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{9, 3, 1, 2}));
}

// A remainder shorter than one record, and a block running past the end of
// the file, end the load with 0; whole records read before stay.
TEST_F(DefinitionListFile, ShortRemainderOrTruncatedFileEndsTheLoad)
{
    const std::string record(reinterpret_cast<const char*>(ObsRecord(1, 1, 1).data()), ObsDefLayout::kSize);
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::string cutBlock;
    projdb_test::AppendBlock(cutBlock, 40, record + record);
    cutBlock.resize(cutBlock.size() - 10);
    std::string remainder;
    projdb_test::AppendBlock(remainder, 40, record + std::string(100, 'x'));
    remainder += std::string(300, 'y'); // bytes of a next block
    const Case cases[] = {{"truncated", cutBlock}, {"short remainder", remainder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        OpenWith(file, c.bytes, std::string(c.what) + ".db");
        Owned<CObsDefList> loaded;
        EXPECT_EQ(loaded.LoadRecords(file), 0);
        EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{1}));
    }
}

TEST_F(DefinitionListFile, UnknownBlockNumberEndsTheLoad)
{
    std::string bytes;
    projdb_test::AppendBlock(bytes, 41, std::string(ObsDefLayout::kSize, '\0'));
    CFile file;
    OpenWith(file, bytes);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadRecords(file), 0);
    EXPECT_TRUE(loaded.IsEmpty());
}

class DefinitionListBuffer : public Vyk::testing::FreshNamespace
{
protected:
    // One block of `recordSize`-byte records, room for `records`.
    static void AddBlock(CNamedIpcBuffer& buffer, UINT recordSize, UINT records)
    {
        const int ids[] = {7};
        const UINT sizes[] = {recordSize * records};
        const UINT recordSizes[] = {recordSize};
        ASSERT_EQ(buffer.AddBlocks(1, ids, sizes, recordSizes), 1);
    }
};

TEST_F(DefinitionListBuffer, LoadAppendsBehindTheRecordsHeld)
{
    CNamedIpcBuffer buffer("DEFS", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, ObsDefLayout::kSize, 4);
    Owned<CObsDefList> list;
    Fill(list, {1, 2});
    EXPECT_EQ(list.SaveToIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(0), 2u);

    Owned<CObsDefList> loaded;
    Fill(loaded, {8});
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 1);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{8, 1, 2}));
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 2), 0); // no block 2
    buffer.Unlock();
}

TEST_F(DefinitionListBuffer, LargerBufferRecordsLoadWithoutOverflow)
{
    const UINT wide = ObsDefLayout::kSize + 60;
    CNamedIpcBuffer buffer("WIDE", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, wide, 2);
    std::vector<std::uint8_t> record(wide, 0xEE);
    const auto obs = ObsRecord(5, 1, 1);
    std::memcpy(record.data(), obs.data(), obs.size());
    ASSERT_EQ(buffer.WriteRecord(1, 1, record.data()), 1);
    buffer.Buffer().SetRecordCount(0, 1);

    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 1);
    ASSERT_EQ(loaded.GetCount(), 1);
    EXPECT_EQ(std::memcmp(loaded.GetRecordAt(0), obs.data(), obs.size()), 0);

    // Written back, the bytes past the list's record size are zero.
    EXPECT_EQ(loaded.SaveToIpcBuffer(buffer, 1), 1);
    std::vector<std::uint8_t> back(wide, 0x11);
    ASSERT_EQ(buffer.ReadRecord(1, 1, back.data()), 1);
    EXPECT_EQ(back[ObsDefLayout::kSize], 0);
    EXPECT_EQ(back[wide - 1], 0);
    buffer.Unlock();
}

// A count beyond the block's room (another writer's damage): the records
// that can be read are appended, the failed read appends nothing.
TEST_F(DefinitionListBuffer, FailedReadAppendsNothing)
{
    CNamedIpcBuffer buffer("OVER", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, ObsDefLayout::kSize, 2);
    Owned<CObsDefList> list;
    Fill(list, {1, 2});
    ASSERT_EQ(list.SaveToIpcBuffer(buffer, 1), 1);
    buffer.Buffer().SetRecordCount(0, 5);
    Owned<CObsDefList> loaded;
    EXPECT_EQ(loaded.LoadFromIpcBuffer(buffer, 1), 0);
    EXPECT_EQ(IdsOf(loaded, 0), (std::vector<int>{1, 2}));
    buffer.Unlock();
}

TEST_F(DefinitionListBuffer, SmallerBufferRecordsAreNotWritten)
{
    CNamedIpcBuffer buffer("NARROW", 1);
    ASSERT_TRUE(buffer.Lock());
    AddBlock(buffer, 100, 4);
    Owned<CObsDefList> list;
    Fill(list, {1});
    EXPECT_EQ(list.SaveToIpcBuffer(buffer, 1), 0);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(0), 0u);
    std::vector<std::uint8_t> back(100, 0x11);
    ASSERT_EQ(buffer.ReadRecord(1, 1, back.data()), 1);
    EXPECT_EQ(back, std::vector<std::uint8_t>(100, 0));

    // A record that does not fit the block is not written either.
    Owned<CObsDefList> many;
    Fill(many, {1, 2, 3});
    CNamedIpcBuffer second("ROOM", 1);
    ASSERT_TRUE(second.Lock());
    AddBlock(second, ObsDefLayout::kSize, 2);
    EXPECT_EQ(many.SaveToIpcBuffer(second, 1), 0);
    EXPECT_EQ(second.Buffer().GetRecordCount(0), 2u);
    second.Unlock();
    buffer.Unlock();
}

// Each list's smallest layout (older ones included) is the least record size
// it reads from a settings block: one byte less is a damaged block, refused
// and said, so that no list makes a whole definition of every few bytes.
template <typename List>
void ExpectSmallestLayoutIsTheLeast(const char* name, std::size_t smallest)
{
    SCOPED_TRACE(name);
    for (const std::size_t recordSize : {smallest - 1, smallest}) {
        CNamedIpcBuffer buffer("LAYOUTS", 1);
        ASSERT_TRUE(buffer.Lock());
        const int ids[] = {7};
        const UINT sizes[] = {static_cast<UINT>(4 * recordSize)};
        const UINT recordSizes[] = {static_cast<UINT>(recordSize)};
        ASSERT_EQ(buffer.AddBlocks(1, ids, sizes, recordSizes), 1);
        buffer.Buffer().SetRecordCount(0, 4);
        std::vector<std::string> said;
        Vyk::SetProgramMessageReceiver([&](const std::string& text) { said.push_back(text); });
        Owned<List> list;
        const int loaded = static_cast<int>(list.LoadFromIpcBuffer(buffer, 1));
        Vyk::SetProgramMessageReceiver({});
        buffer.Unlock();
        if (recordSize < smallest) {
            EXPECT_EQ(loaded, 0);
            EXPECT_TRUE(list.IsEmpty());
            EXPECT_EQ(said, std::vector<std::string>{"[E] Block 1 of LAYOUTS gives records of " +
                                                     std::to_string(recordSize) + " bytes in " +
                                                     std::to_string(4 * recordSize) + " bytes; definitions not read"});
        } else {
            EXPECT_EQ(loaded, 1);
            EXPECT_EQ(list.GetCount(), 4);
            EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
        }
    }
}

TEST_F(DefinitionListBuffer, EveryListReadsNoRecordBelowItsSmallestLayout)
{
    ExpectSmallestLayoutIsTheLeast<CSysDefList>("systems", SysDefLayout::kSize148);
    ExpectSmallestLayoutIsTheLeast<CObjDefList>("objects", ObjDefLayout::kSize);
    ExpectSmallestLayoutIsTheLeast<CNodeDefList>("nodes", NodeDefLayout::kSize112);
    ExpectSmallestLayoutIsTheLeast<CObsDefList>("observations", ObsDefLayout::kSize192);
    ExpectSmallestLayoutIsTheLeast<CEsDtmDefList>("echosounders", kEsDef568Size);
    ExpectSmallestLayoutIsTheLeast<CHeightDefList>("heights", HeightDefLayout::kSize);
    ExpectSmallestLayoutIsTheLeast<CAnchorDefList>("anchors", AnchorDefLayout::kSizeOld);
    ExpectSmallestLayoutIsTheLeast<CFiltDefList>("filters", 136); // version 0
    ExpectSmallestLayoutIsTheLeast<CObsFiltDefList>("observation filters", ObsFiltDefLayout::kSize);
}

// A damaged or foreign settings buffer whose descriptors give a definition
// block any record size (the fuzzer's finds): records beyond the block would
// size reads, records smaller than every layout of their kind a whole
// definition of every byte or few (a 1 MiB block of 1-byte records made
// 1,048,576 system definitions, 825 MB, under the lock). The relay's intake,
// a reader holding the buffer's lock, refuses such a block before it sizes
// anything from it, says so with one line in the program's messages (which
// the programs show in their message pane and on standard output), loads the
// other blocks, and the lock is free again for the writer. The reader runs
// in a child whose address space may grow by 64 MB only and reads the blocks
// as the intake does: systems 4, objects 5, nodes 6, observations 7 and the
// computation definitions of blocks 22 (settings) and 23 (entries) in one
// locked section. The refusal used to reach only the optional log file.
TEST_F(DefinitionListBuffer, RecordSizesNoLayoutFitsAreRefusedAndSaid)
{
    constexpr UINT kDefinitionBlockSize = 1u << 16;
    // Blocks 1 to 23 as the intake reads them, each whole with one record
    // of its layout's size; the rest of 1024 bytes.
    std::vector<int> ids(23);
    std::vector<UINT> sizes(23, 1024);
    std::vector<UINT> recordSizes(23, 1024);
    const std::pair<int, std::size_t> layouts[] = {{4, SysDefLayout::kSize},     {5, ObjDefLayout::kSize},
                                                   {6, NodeDefLayout::kSize},    {7, ObsDefLayout::kSize},
                                                   {22, sAdjustSettings::kSize}, {23, sAdjObsEntry::kSize}};
    for (int i = 0; i < 23; ++i)
        ids[static_cast<std::size_t>(i)] = i + 1;
    for (const auto& [block, size] : layouts) {
        sizes[static_cast<std::size_t>(block - 1)] = kDefinitionBlockSize;
        recordSizes[static_cast<std::size_t>(block - 1)] = static_cast<UINT>(size);
    }

    struct Row
    {
        int block;
        std::uint32_t recordSize;
        const char* refused;
    };
    const char* const definitions = "definitions not read";
    const Row rows[] = {
        {4, 4294967295u, definitions},
        {5, 3220176896u, definitions},
        {6, 2046820352u, definitions},
        {22, 4294967295u, "computation definition not read"},
        {4, 1, definitions},
        {4, static_cast<std::uint32_t>(SysDefLayout::kSize148 - 1), definitions},
        {5, 1, definitions},
        {6, 1, definitions},
        {7, 1, definitions},
        {22, 1, "computation definition not read"},
        {23, 1, "observation entries of the computation definition not read"},
    };
    for (const Row& row : rows) {
        const std::string line = "[E] Block " + std::to_string(row.block) + " of SETTINGS gives records of " +
                                 std::to_string(row.recordSize) + " bytes in " +
                                 std::to_string(sizes[static_cast<std::size_t>(row.block - 1)]) + " bytes; " +
                                 row.refused;
        SCOPED_TRACE(line);
        CNamedIpcBuffer owner("SETTINGS", 1);
        ASSERT_TRUE(owner.Lock());
        ASSERT_EQ(owner.AddBlocks(23, ids.data(), sizes.data(), recordSizes.data()), 23);
        for (const auto& [block, size] : layouts)
            owner.Buffer().SetRecordCount(static_cast<std::uint32_t>(block - 1), 1);
        Vyk::IpcBlockDescriptor& damaged = owner.Buffer().GetDescriptor(static_cast<std::uint32_t>(row.block - 1));
        damaged.recordSize = row.recordSize;
        damaged.recordsFilled = row.recordSize <= damaged.size ? damaged.size / row.recordSize : 1;
        owner.Unlock();

        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        ASSERT_TRUE(statm >> pages);
        const auto addressSpace = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64u << 20);
        Vyk::testing::Signal unlocked, locked;
        const pid_t child = Vyk::testing::Fork([&] {
            const rlimit memory{addressSpace, addressSpace};
            if (setrlimit(RLIMIT_AS, &memory) != 0)
                return 100;
            std::vector<std::string> said;
            Vyk::SetProgramMessageReceiver([&](const std::string& text) { said.push_back(text); });
            CNamedIpcBuffer reader("SETTINGS", 0);
            if (!reader.Lock())
                return 101;
            Owned<CSysDefList> systems;
            Owned<CObjDefList> objects;
            Owned<CNodeDefList> nodes;
            Owned<CObsDefList> observations;
            const int results[] = {systems.LoadFromIpcBuffer(reader, 4), objects.LoadFromIpcBuffer(reader, 5),
                                   nodes.LoadFromIpcBuffer(reader, 6), observations.LoadFromIpcBuffer(reader, 7)};
            const INT_PTR counts[] = {systems.GetCount(), objects.GetCount(), nodes.GetCount(),
                                      observations.GetCount()};
            CAdjDefList computations;
            computations.LoadFromIpcBuffer(reader, 22, &observations, &nodes);
            reader.Unlock();
            unlocked.Notify();
            // Bits of what went wrong.
            int status = 0;
            // The damaged list is refused and empty, every other one loads its record.
            for (int i = 0; i < 4; ++i) {
                const bool refused = row.block == 4 + i;
                if (results[i] != (refused ? 0 : 1) || counts[i] != (refused ? 0 : 1)) {
                    std::fprintf(stderr, "block %d: loaded %d, %lld definitions\n", 4 + i, results[i],
                                 static_cast<long long>(counts[i]));
                    status |= 1 << i;
                }
            }
            // A refused settings block drops its definition; refused entries
            // leave the definition without them.
            if (computations.GetCount() != (row.block == 22 ? 0 : 1) ||
                (computations.GetCount() == 1 && computations.GetAt(0)->GetEntryCount() != 0))
                status |= 16;
            if (said != std::vector<std::string>{line}) {
                for (const std::string& text : said)
                    std::fprintf(stderr, "said: %s\n", text.c_str());
                status |= 32;
            }
            computations.DeleteAll();
            Vyk::SetProgramMessageReceiver({});
            // Alive, so that the writer's lock is not had from a dead reader.
            locked.Await();
            return status;
        });
        // Loaded at once normally; a minute is far above that on a loaded machine.
        int waitStatus = 0;
        bool reached = false, ended = false;
        for (int tick = 0; tick < 600 && !reached && !ended; ++tick) {
            reached = unlocked.AwaitWithin(100);
            ended = !reached && waitpid(child, &waitStatus, WNOHANG) == child;
        }
        if (!reached) {
            if (!ended) {
                kill(child, SIGKILL);
                waitpid(child, &waitStatus, 0);
            }
            ADD_FAILURE() << "the reader did not unlock: "
                          << (!ended                    ? std::string("still loading after 60 s")
                              : WIFSIGNALED(waitStatus) ? "ended by signal " + std::to_string(WTERMSIG(waitStatus))
                                                        : "exit status " + std::to_string(WEXITSTATUS(waitStatus)));
            continue;
        }
        EXPECT_TRUE(owner.Buffer().LockExclusive(10000));
        owner.Unlock();
        locked.Notify();
        EXPECT_EQ(Vyk::testing::Join(child), 0) << "1-8: the lists of blocks 4-7, 16: the computations, 32: the lines";
    }
}

} // namespace definition_list_test
