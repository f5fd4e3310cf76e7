/*
 * Exercises the array, list and map templates, first in memory and then through archives. The
 * in-memory tests check growth, positions, range errors and removal during a walk. The archive
 * tests use a fixture whose memory file links storing to loading, compare exact bytes where the
 * order is fixed, and also feed in cut or hand-written data to see what a failed load leaves
 * behind. Library exceptions arrive as pointers, so each handler here has to delete what it
 * catches.
 */
#include "platform/mfc/carray.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cmemfile.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace collections_test
{
// Smallest serial object: its one number tells a test which object came back from an archive.
class CTag : public CObject
{
    DECLARE_SERIAL(CTag)
public:
    CTag() = default;
    explicit CTag(int id) : m_id(id) {}
    void Serialize(CArchive& ar) override
    {
        // One method serves both directions, so the two branches must move the same data in the
        // same order.
        if (ar.IsStoring())
            ar << m_id;
        else
            ar >> m_id;
    }
    int m_id = 0;
};
IMPLEMENT_SERIAL(CTag, CObject, 1)

// Counts its live instances, so that a test sees what a failed load left.
class CCounted : public CTag
{
    DECLARE_SERIAL(CCounted)
public:
    // Both constructors count, because loading builds objects through the default one while the
    // tests use the one with an id. Leaving one out would let the destructor push the count too
    // low.
    CCounted() { ++s_live; }
    explicit CCounted(int id) : CTag(id) { ++s_live; }
    // Also runs on deletion through a CObject pointer, which is how the tests free loaded objects.
    ~CCounted() override { --s_live; }
    static inline int s_live = 0;
};
IMPLEMENT_SERIAL(CCounted, CTag, 1)
} // namespace collections_test

namespace
{
using collections_test::CCounted;
using collections_test::CTag;

// Runs f and reports whether it threw the class library's invalid-argument exception.
bool ThrowsInvalidArg(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (CInvalidArgException* e)
    {
        // The catcher owns the exception object and must release it. Exceptions of other types are
        // not caught here and reach the test framework as failures.
        e->Delete();
        return true;
    }
    return false;
}

// Archives into a memory file and reads back from the same bytes.
class ArchiveRoundTrip : public testing::Test
{
protected:
    // Writes at the file's current position and does not empty the file first, so a second Store
    // in one test needs SetLength(0) before it. The bytes stay in the file for a following Load.
    std::vector<BYTE> Store(CObject& object)
    {
        CArchive ar(&m_file, CArchive::store);
        object.Serialize(ar);
        // Close flushes the archive's buffer into the file; reading the length earlier could miss
        // bytes.
        ar.Close();
        std::vector<BYTE> bytes(static_cast<std::size_t>(m_file.GetLength()));
        m_file.SeekToBegin();
        m_file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    // Rewinds by itself, so it works after Store as well as after raw bytes written by a test. An
    // exception from Serialize skips Close and leaves the archive to its destructor.
    void Load(CObject& object)
    {
        m_file.SeekToBegin();
        CArchive ar(&m_file, CArchive::load);
        object.Serialize(ar);
        ar.Close();
    }

    // The framework builds a new fixture for each test, so no bytes carry over from one test to
    // another.
    CMemFile m_file;
};

// Copies the raw pointer range. An array without a buffer works too: null plus 0 is an empty
// range.
std::vector<int> Items(const CArray<int, int>& a)
{
    return std::vector<int>(a.GetData(), a.GetData() + a.GetSize());
}

// GetHead may return a reference, so the qualifiers are stripped to get an element type that a
// vector can hold, such as int or CString.
template <class LIST>
std::vector<typename std::remove_cvref_t<decltype(std::declval<LIST&>().GetHead())>> Forward(LIST& list)
{
    std::vector<std::remove_cvref_t<decltype(list.GetHead())>> items;
    // GetNext returns the element at pos and then moves pos on. It becomes null after the tail,
    // and an empty list starts with null.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        items.push_back(list.GetNext(pos));
    return items;
}

// Arrays

TEST(CArray, SetSizeZeroFillsAndGrowByKeepsTheBufferInPlace)
{
    CArray<int, int> a;
    // The grow-by of 100 is what the pointer check relies on: 3 elements and 90 additions need 93
    // places, which fit into the first allocation.
    a.SetSize(3, 100);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0, 0}));
    const int* before = a.GetData();
    for (int i = 0; i < 90; ++i)
        a.Add(i);
    EXPECT_EQ(a.GetData(), before);   // room for 103 was reserved at once
    EXPECT_EQ(a.GetSize(), 93);
    EXPECT_EQ(a.GetUpperBound(), 92);
    a.SetSize(2);
    EXPECT_EQ(Items(a), (std::vector<int>{0, 0}));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
}

TEST(CArray, InsertRemoveAndGrow)
{
    CArray<int, int> a;
    a.Add(1);
    a.Add(4);
    // The array goes from 1, 4 to 1, 2, 4, and the next insert makes it 1, 2, 3, 4.
    a.InsertAt(1, 2);
    a.InsertAt(2, 3, 1);
    // The size is 4 here, so indexes 4 and 5 become the gap and the two nines land at 6 and 7.
    a.InsertAt(6, 9, 2);   // past the end: zero gap first
    EXPECT_EQ(Items(a), (std::vector<int>{1, 2, 3, 4, 0, 0, 9, 9}));
    // The gap goes first, while it is still at 4 and 5; removing the front element earlier would
    // shift it to 3 and 4.
    a.RemoveAt(4, 2);
    a.RemoveAt(0);
    EXPECT_EQ(Items(a), (std::vector<int>{2, 3, 4, 9, 9}));
    // Writing index 7 of a five-element array makes the size 8, with zeros at 5 and 6.
    a.SetAtGrow(7, 5);
    EXPECT_EQ(Items(a), (std::vector<int>{2, 3, 4, 9, 9, 0, 0, 5}));
    a.SetAt(0, 7);
    a[1] = 8;
    a.ElementAt(2) = 6;
    // Reads back what the three ways of writing stored: 7 + 8 + 6 = 21.
    EXPECT_EQ(a.GetAt(0) + a[1] + a.GetAt(2), 21);

    CArray<int, int> other;
    other.Add(-1);
    // Append returns the index of the first element it added. That is 1, behind the -1, and 1 + 8
    // elements give the size 9.
    EXPECT_EQ(other.Append(a), 1);
    EXPECT_EQ(other.GetSize(), 9);
    a.Copy(other);
    EXPECT_EQ(Items(a), Items(other));
    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(CArray, OutOfRangeAccessThrowsInvalidArgument)
{
    CArray<int, int> a;
    a.SetSize(2);
    // The array has the valid indexes 0 and 1. RemoveAt(1, 2) starts inside but would end past the
    // last element. SetAtGrow and InsertAt may go past the end, so for them the bad index is a
    // negative one.
    const std::function<void()> cases[] = {
        [&] { a.GetAt(2); },          [&] { a.GetAt(-1); },    [&] { a[5] = 1; },
        [&] { a.SetAt(2, 0); },       [&] { a.RemoveAt(1, 2); }, [&] { a.RemoveAt(-1); },
        [&] { a.SetAtGrow(-1, 0); },  [&] { a.InsertAt(-1, 0); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(ThrowsInvalidArg(cases[i])) << "case " << i;
    // A call that throws must not have resized the array first.
    EXPECT_EQ(a.GetSize(), 2);
}

TEST(CArray, AddingAnElementOfTheSameArraySurvivesGrowth)
{
    CStringArray a;
    a.Add("first element, long enough to live on the heap");
    // The argument can refer into the very buffer that Add replaces when it grows, so the value
    // has to be taken before the old storage is freed. Twenty additions make it likely that growth
    // happens with such an argument.
    for (int i = 0; i < 20; ++i)
        a.Add(a[0]);
    a.SetAtGrow(40, a[0]);
    EXPECT_EQ(a[40], a[0]);
    EXPECT_EQ(a[20], a[0]);
}

// Lists

TEST(CList, PositionIterationBothWays)
{
    CList<int, int> list(10);
    EXPECT_EQ(list.GetBlockSize(), 10);
    list.AddTail(2);
    list.AddTail(3);
    list.AddHead(1);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));

    std::vector<int> backwards;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;)
        backwards.push_back(list.GetPrev(pos));
    EXPECT_EQ(backwards, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.GetHead(), 1);
    EXPECT_EQ(list.GetTail(), 3);
}

TEST(CList, InsertFindAndRemove)
{
    CStringList list;
    const POSITION b = list.AddTail("b");
    list.InsertBefore(b, "a");
    list.InsertAfter(b, "c");
    // A null position stands for an end of the list: InsertBefore then adds at the head and
    // InsertAfter at the tail.
    list.InsertBefore(nullptr, "head");
    list.InsertAfter(nullptr, "b");
    EXPECT_EQ(Forward(list), (std::vector<CString>{"head", "a", "b", "c", "b"}));

    const POSITION first = list.Find("b");
    EXPECT_EQ(first, b);
    // The search starts behind the given position, so passing the last hit finds the next
    // duplicate and not the same node again.
    const POSITION second = list.Find("b", first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(list.Find("b", second), nullptr);
    EXPECT_EQ(list.Find("missing"), nullptr);
    // Indexes count from the head, here 0 to 4 with "c" at 3. An index outside that range gives
    // null and no exception.
    EXPECT_EQ(list.FindIndex(3), list.Find("c"));
    EXPECT_EQ(list.FindIndex(5), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    // Removing the element just returned keeps the walk going.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
    {
        // Kept because GetNext moves pos to the following node. By the time current is removed,
        // pos no longer refers to it.
        const POSITION current = pos;
        if (list.GetNext(pos) == "b")
            list.RemoveAt(current);
    }
    EXPECT_EQ(Forward(list), (std::vector<CString>{"head", "a", "c"}));
    EXPECT_EQ(list.RemoveHead(), "head");
    EXPECT_EQ(list.RemoveTail(), "c");
    EXPECT_EQ(list.GetCount(), 1);
    list.SetAt(list.GetHeadPosition(), "z");
    EXPECT_EQ(list.GetAt(list.GetHeadPosition()), "z");
}

TEST(CList, EmptyListAndNullPositionThrowInvalidArgument)
{
    CPtrList list;
    // GetNext changes its argument through a reference, so the null position has to be a named
    // variable.
    POSITION none = nullptr;
    const std::function<void()> cases[] = {
        [&] { list.RemoveHead(); }, [&] { list.RemoveTail(); }, [&] { list.GetHead(); },
        [&] { list.GetNext(none); }, [&] { list.RemoveAt(nullptr); },
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(ThrowsInvalidArg(cases[i])) << "case " << i;
}

TEST(CList, AddListKeepsOrder)
{
    CList<int, int> a;
    CList<int, int> b;
    a.AddTail(3);
    b.AddTail(1);
    b.AddTail(2);
    // The other list goes in front as a block, keeping 1 before 2; adding its items one by one at
    // the head would reverse them. The source list is left intact, as the next call uses it again.
    a.AddHead(&b);
    a.AddTail(&b);
    EXPECT_EQ(Forward(a), (std::vector<int>{1, 2, 3, 1, 2}));
}

// Maps

TEST(CMap, LookupSetAtRemoveKey)
{
    CMapStringToString map;
    // The temporary string lives until the whole expression ends, so the reference stays valid
    // during the call.
    EXPECT_FALSE(map.Lookup("k", *std::make_unique<CString>()));
    map.SetAt("k", "v1");
    map["k"] = "v2";
    // Indexing alone inserts the key with a default value, which is why the count below is 2.
    map["empty"];
    CString value;
    ASSERT_TRUE(map.Lookup("k", value));
    EXPECT_EQ(value, "v2");
    ASSERT_TRUE(map.Lookup("empty", value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(map.GetCount(), 2);
    EXPECT_FALSE(map.Lookup("K", value));   // keys are case-sensitive
    EXPECT_TRUE(map.RemoveKey("k"));
    EXPECT_FALSE(map.RemoveKey("k"));
    EXPECT_EQ(map.GetCount(), 1);
    ASSERT_NE(map.PLookup("empty"), nullptr);
    EXPECT_EQ(map.PLookup("k"), nullptr);
}

TEST(CMap, IterationVisitsEveryEntryOnceAndAllowsRemoval)
{
    CMap<int, int, int, int> map;
    map.InitHashTable(7);
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    for (int i = 0; i < 500; ++i)
        map[i * 3] = i;

    std::map<int, int> seen;
    POSITION pos = map.GetStartPosition();
    while (pos != nullptr)
    {
        int key = 0;
        int value = 0;
        // Moves pos on before the entry is handled, so removing the entry just returned does not
        // break the walk. A failing emplace would mean that a key came up twice.
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.emplace(key, value).second);
        // The odd values 1 to 499 go, which is 250 of the 500 entries. Key 6 holds 2 and stays,
        // while key 3 holds 1 and is removed.
        if (value % 2 == 1)
            map.RemoveKey(key);
    }
    EXPECT_EQ(seen.size(), 500u);
    EXPECT_EQ(seen[30], 10);
    EXPECT_EQ(map.GetCount(), 250);

    int value = 0;
    EXPECT_TRUE(map.Lookup(6, value));
    EXPECT_FALSE(map.Lookup(3, value));
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

TEST(CMap, TextKeysHashTheirCharacters)
{
    // The two maps differ in how a key is passed, by pointer or by reference; in both, the text
    // has to decide and not the address.
    CMap<CString, LPCTSTR, int, int> byPointer;
    CMap<CString, CString&, int, int> byReference;
    // A std::string owns the characters, so that the test can change one of them in place without
    // moving the buffer.
    std::string key = "line";
    byPointer[key.c_str()] = 1;
    CString other("line");
    byReference[other] = 2;
    key[0] = 'L';   // a different text at the same address is a different key
    int value = 0;
    EXPECT_FALSE(byPointer.Lookup(key.c_str(), value));
    // The literal lies at another address than the key used for inserting, so a hit shows that the
    // characters were compared.
    EXPECT_TRUE(byPointer.Lookup("line", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(byReference.Lookup(other, value));
    EXPECT_EQ(value, 2);
}

TEST(CMap, PointerAndWordKeys)
{
    int a = 0;
    int b = 0;
    CMapPtrToPtr ptrs;
    ptrs[&a] = &b;
    void* found = nullptr;
    EXPECT_TRUE(ptrs.Lookup(&a, found));
    EXPECT_EQ(found, &b);
    EXPECT_FALSE(ptrs.Lookup(&b, found));

    CMapWordToPtr words;
    // The largest 16-bit key checks the top of the key range.
    words.SetAt(0xFFFF, &a);
    EXPECT_TRUE(words.Lookup(0xFFFF, found));
    EXPECT_EQ(found, &a);
}

// Archiving

TEST_F(ArchiveRoundTrip, ByteArrayIsCountThenRawBytes)
{
    CByteArray bytes;
    bytes.Add(0x80);
    bytes.Add(0x01);
    // The count 2 is a 16-bit word, low byte first, and the elements follow without prefixes.
    EXPECT_EQ(Store(bytes), (std::vector<BYTE>{0x02, 0x00, 0x80, 0x01}));
    CByteArray back;
    Load(back);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], 0x80);
}

TEST_F(ArchiveRoundTrip, StringArrayIsCountThenArchiveStrings)
{
    CStringArray strings;
    strings.Add("ab");
    strings.Add("");
    // Each string is a length byte followed by its characters, with no terminator; the empty one
    // is a lone zero byte.
    EXPECT_EQ(Store(strings), (std::vector<BYTE>{0x02, 0x00, 0x02, 'a', 'b', 0x00}));
    CStringArray back;
    // Loading has to replace what the array holds: appending would give a size of 3.
    back.Add("dropped");
    Load(back);
    ASSERT_EQ(back.GetSize(), 2);
    EXPECT_EQ(back[0], "ab");
    EXPECT_EQ(back[1], "");
}

TEST_F(ArchiveRoundTrip, ListsAndMapsOfValues)
{
    CList<int, int> list;
    list.AddTail(7);
    list.AddTail(-1);
    // The elements are 32-bit, low byte first, so 7 is 07 00 00 00 and -1 is four FF bytes.
    EXPECT_EQ(Store(list), (std::vector<BYTE>{0x02, 0x00, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    CList<int, int> listBack;
    Load(listBack);
    EXPECT_EQ(Forward(listBack), (std::vector<int>{7, -1}));

    CMapStringToString map;
    map["key"] = "value";
    map["x"] = "";
    // Without this the map would be written behind the ten bytes of the list, and the size check
    // would fail.
    m_file.SetLength(0);
    const std::vector<BYTE> bytes = Store(map);
    // The count takes 2 bytes, "key" 4, "value" 6, "x" 2 and the empty string 1, 15 in all. The
    // total is compared and not the bytes, because the order of the pairs depends on the hash
    // table.
    EXPECT_EQ(bytes.size(), 2u + 4 + 6 + 2 + 1);
    CMapStringToString mapBack;
    Load(mapBack);
    CString value;
    EXPECT_EQ(mapBack.GetCount(), 2);
    EXPECT_TRUE(mapBack.Lookup("key", value));
    EXPECT_EQ(value, "value");
}

TEST_F(ArchiveRoundTrip, ObjectCollectionsKeepTheirClasses)
{
    CObArray objects;
    CTag first(5);
    objects.Add(&first);
    objects.Add(&first);   // the second is a back-reference
    objects.Add(nullptr);
    Store(objects);

    CObArray back;
    Load(back);
    ASSERT_EQ(back.GetSize(), 3);
    // The first two elements are one object, so it gets a single owner. The array does not delete
    // the objects it points to.
    std::unique_ptr<CObject> owned(back[0]);
    ASSERT_TRUE(back[0]->IsKindOf(RUNTIME_CLASS(CTag)));
    EXPECT_EQ(static_cast<CTag*>(back[0])->m_id, 5);
    EXPECT_EQ(back[1], back[0]);
    EXPECT_EQ(back[2], nullptr);
}

// An archive cut inside the array's last object: the objects the array's load
// made are freed before the exception goes on, while one read before the
// array (named in it by a back-reference) stays with its reader.
TEST_F(ArchiveRoundTrip, DamagedObjectArrayFreesWhatItRead)
{
    CCounted shared(1), second(2), third(3);
    CObArray objects;
    objects.Add(&second);
    objects.Add(&shared);
    objects.Add(&third);
    {
        CArchive ar(&m_file, CArchive::store);
        // Written ahead of the array, so that the array's own entry for it becomes a
        // back-reference.
        ar << static_cast<CObject*>(&shared);
        objects.Serialize(ar);
        ar.Close();
    }
    // The last thing written is the 4-byte id of the third object. Cutting 2 bytes makes the load
    // fail in the middle of that object.
    m_file.SetLength(m_file.GetLength() - 2);
    m_file.SeekToBegin();

    // The three local objects count too, so the final check is relative: 3 before the load and 4
    // after it.
    const int liveBefore = CCounted::s_live;
    CObject* readFirst = nullptr;
    CObArray back;
    int cause = -1;
    {
        CArchive ar(&m_file, CArchive::load);
        ar >> readFirst;
        try {
            back.Serialize(ar);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            e->Delete();
        }
    }
    // Takes ownership before the assertions, since a failed ASSERT leaves the function early.
    std::unique_ptr<CObject> owned(readFirst);
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_EQ(back.GetSize(), 0);
    ASSERT_TRUE(readFirst != nullptr && readFirst->IsKindOf(RUNTIME_CLASS(CCounted)));
    EXPECT_EQ(static_cast<CCounted*>(readFirst)->m_id, 1);
    EXPECT_EQ(CCounted::s_live, liveBefore + 1);
}

TEST_F(ArchiveRoundTrip, DamagedCountEndsAtTheEndOfTheData)
{
    // A 16-bit count of FFFF says that a 32-bit count follows, here FFFFFFF0, and only three data
    // bytes come after it. The load must fail by running out of data and not by trying to reserve
    // room for the claimed count.
    const BYTE damaged[] = {0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3};
    const auto loadFails = [&](CObject& collection) {
        m_file.SetLength(0);
        m_file.Write(damaged, sizeof damaged);
        try
        {
            Load(collection);
        }
        catch (CArchiveException* e)
        {
            const int cause = e->m_cause;
            e->Delete();
            return cause == CArchiveException::endOfFile;
        }
        return false;
    };
    CDWordArray dwords;
    EXPECT_TRUE(loadFails(dwords));
    CStringArray strings;
    EXPECT_TRUE(loadFails(strings));
    CList<int, int> list;
    EXPECT_TRUE(loadFails(list));
}

// A short archive leaves only the elements it held (never a chunk of default
// ones): a 26-byte archive claiming 2^31 strings gives its three strings.
TEST_F(ArchiveRoundTrip, ShortArchiveKeepsOnlyTheElementsItHeld)
{
    // Six bytes of count are followed by "alpha", "beta" and "gamma" with their length bytes, 6 +
    // 5 + 6 = 17. The last entry claims 9 characters but has 2, which brings the total to 26 and
    // makes the fourth string fail.
    const BYTE strings[] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 5, 'a', 'l', 'p', 'h', 'a', 4, 'b', 'e', 't', 'a',
                            5, 'g', 'a', 'm', 'm', 'a', 9, 'd', 'e'};
    static_assert(sizeof strings == 26);
    const auto loadFails = [&](CObject& collection) {
        try
        {
            Load(collection);
        }
        catch (CArchiveException* e)
        {
            e->Delete();
            return true;
        }
        return false;
    };
    m_file.Write(strings, sizeof strings);
    CStringArray names;
    EXPECT_TRUE(loadFails(names));
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[2], "gamma");

    // Claims 00100000 hex, or 1048576, elements and holds ten bytes of them: two whole values and
    // half of a third, which must not appear in the array.
    const BYTE dwords[] = {0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0};
    m_file.SetLength(0);
    m_file.Write(dwords, sizeof dwords);
    CDWordArray numbers;
    EXPECT_TRUE(loadFails(numbers));
    ASSERT_EQ(numbers.GetSize(), 2);
    EXPECT_EQ(numbers[1], 2u);
}

TEST_F(ArchiveRoundTrip, ValuesWithoutArchiveFormThrowNotSupported)
{
    // Has no archive operators, and its std::string member rules out copying the object as raw
    // bytes.
    struct NoArchiveForm
    {
        std::string text;
    };
    CArray<NoArchiveForm> values;
    values.Add({"x"});
    CArchive ar(&m_file, CArchive::store);
    try
    {
        values.Serialize(ar);
        ADD_FAILURE() << "no exception";
    }
    catch (CNotSupportedException* e)
    {
        e->Delete();
    }
    // Abort drops the archive without flushing, as the failed store left nothing worth keeping.
    ar.Abort();
}
} // namespace
