/*
 * Checks how CArchive stores and loads object pointers, both byte for byte and as live objects.
 * The small CObject classes at the top supply known data; the tests store them with Store, or
 * build the bytes by hand with NewClassTag and Append, and read them through a Loader. Classes and
 * objects share one run of indexes that starts at 1, so the order of writes fixes every
 * back-reference in the expected bytes. A loaded object belongs to the test and must be freed
 * once, however many references lead to it.
 */
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"

#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using archive_test::Bytes;
using archive_test::Loader;
using archive_test::Store;

// Counts its living objects, so a test sees what a failed load left behind.
class CArTestCounted : public CObject
{
    DECLARE_SERIAL(CArTestCounted)
public:
    CArTestCounted() { ++s_live; }
    ~CArTestCounted() override { --s_live; }
    void Serialize(CArchive&) override {}
    static inline int s_live = 0;
};
IMPLEMENT_SERIAL(CArTestCounted, CObject, 1)

class CArTestPoint : public CObject
{
    DECLARE_SERIAL(CArTestPoint)
public:
    CArTestPoint() = default;
    CArTestPoint(int x, int y) : m_x(x), m_y(y) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_x << m_y;
        else
            ar >> m_x >> m_y;
    }
    int m_x = 0;
    int m_y = 0;
};
// The schema number 1 is part of the expected bytes; changing it here means changing the
// NewClassTag calls for this name.
IMPLEMENT_SERIAL(CArTestPoint, CObject, 1)

// Holds two object pointers, to show back-references and nesting.
class CArTestPair : public CObject
{
    DECLARE_SERIAL(CArTestPair)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_pFirst << m_pSecond;
        else
            ar >> m_pFirst >> m_pSecond;
    }
    // Not owned: a loaded pair leaves both objects to the test, which may find the same one in
    // each.
    CObject* m_pFirst = nullptr;
    CObject* m_pSecond = nullptr;
};
IMPLEMENT_SERIAL(CArTestPair, CObject, 2)

class CArTestLabel : public CArTestPoint
{
    DECLARE_SERIAL(CArTestLabel)
public:
    void Serialize(CArchive& ar) override
    {
        // The base fields come first, so a label with empty text takes 9 bytes: two ints and one
        // length byte. The offsets in LargeIndexesUseTheBigTag count on that.
        CArTestPoint::Serialize(ar);
        if (ar.IsStoring())
            ar << m_text;
        else
            ar >> m_text;
    }
    CString m_text;
};
IMPLEMENT_SERIAL(CArTestLabel, CArTestPoint, 3)

// Reads every schema up to its own; remembers the one stored.
class CArTestVersioned : public CObject
{
    DECLARE_SERIAL(CArTestVersioned)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            return;
        // The first query hands out the stored schema and uses it up; the second is made to show
        // that.
        m_loadedSchema = ar.GetObjectSchema();
        m_secondSchemaQuery = ar.GetObjectSchema();
    }
    UINT m_loadedSchema = 0;
    UINT m_secondSchemaQuery = 0;
};
IMPLEMENT_SERIAL(CArTestVersioned, CObject, VERSIONABLE_SCHEMA | 4)

class CArTestDynamicOnly : public CObject
{
    DECLARE_DYNCREATE(CArTestDynamicOnly)
};
IMPLEMENT_DYNCREATE(CArTestDynamicOnly, CObject)

namespace
{
// Returns the cause of the archive exception that f throws, or -1 when it throws nothing. Other
// exception types pass through to the caller. Delete frees the exception, so its cause is copied
// first.
template <class F>
int ObjectArchiveCause(F&& f)
{
    try
    {
        f();
    }
    catch (CArchiveException* e)
    {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Builds the tag of a class seen for the first time: 0xFFFF, the schema and the name length as
// little-endian words, then the name without a terminator. Schema 1 and "CArTestPoint" give FF FF
// 01 00 0C 00 and 12 letters, 18 bytes in all. The high byte of the length is fixed at 0, so names
// must stay below 256 bytes.
Bytes NewClassTag(WORD schema, const std::string& name)
{
    Bytes b = {0xFF, 0xFF, BYTE(schema), BYTE(schema >> 8), BYTE(name.size()), 0};
    b.insert(b.end(), name.begin(), name.end());
    return b;
}

Bytes Append(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(CArchiveObjects, TagsOfNewClassesBackReferencesAndNull)
{
    CArTestPoint a(1, 2);
    CArTestPoint b(3, 4);
    const Bytes bytes = Store([&](CArchive& ar) {
        ar << &a;                                // new class (index 1), object index 2
        ar << &a;                                // object back-reference
        ar << &b;                                // known class, object index 3
        ar << static_cast<CObject*>(nullptr);    // null
    });
    Bytes expected = NewClassTag(1, "CArTestPoint");
    expected = Append(expected, {1, 0, 0, 0, 2, 0, 0, 0});
    expected = Append(expected, {0x02, 0x00});
    // 0x8001 is class index 1 with the top bit set to mark a class; the same word without that bit
    // would name an object.
    expected = Append(expected, {0x01, 0x80, 3, 0, 0, 0, 4, 0, 0, 0});
    expected = Append(expected, {0x00, 0x00});
    EXPECT_EQ(bytes, expected);

    Loader in(bytes);
    CArTestPoint* p1 = nullptr;
    CArTestPoint* p2 = nullptr;
    CArTestPoint* p3 = nullptr;
    CObject* p4 = &a;
    in.ar >> p1 >> p2 >> p3 >> p4;
    // p2 is the same object as p1 and gets no owner, or it would be deleted twice.
    std::unique_ptr<CArTestPoint> own1(p1), own3(p3);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, p2) << "a back-reference gives the same object";
    EXPECT_EQ(p1->GetRuntimeClass(), RUNTIME_CLASS(CArTestPoint));
    EXPECT_EQ(p1->m_x, 1);
    EXPECT_EQ(p3->m_y, 4);
    EXPECT_EQ(p4, nullptr);
}

TEST(CArchiveObjects, DerivedClassComesBackAsItself)
{
    CArTestLabel label;
    label.m_x = 9;
    label.m_text = "buoy";
    CArTestPair pair;
    pair.m_pFirst = &label;
    pair.m_pSecond = &label;
    const Bytes bytes = Store([&](CArchive& ar) { ar << &pair; });

    Loader in(bytes);
    CObject* pObject = in.ar.ReadObject(RUNTIME_CLASS(CObject));
    // Owned before the downcast, so a failed assertion, which leaves the test at once, still frees
    // it.
    std::unique_ptr<CObject> ownPair(pObject);
    auto* pPair = DYNAMIC_DOWNCAST(CArTestPair, pObject);
    ASSERT_NE(pPair, nullptr);
    std::unique_ptr<CObject> ownLabel(pPair->m_pFirst);
    EXPECT_EQ(pPair->m_pFirst, pPair->m_pSecond);
    auto* pLabel = DYNAMIC_DOWNCAST(CArTestLabel, pPair->m_pFirst);
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->m_x, 9);
    EXPECT_EQ(pLabel->m_text, "buoy");
}

TEST(CArchiveObjects, LargeIndexesUseTheBigTag)
{
    // Class index 1, objects 2 .. 0x7FFF; the next class takes 0x8000.
    std::vector<CArTestPoint> points(0x7FFE);
    CArTestLabel label;
    const Bytes bytes = Store([&](CArchive& ar) {
        for (auto& p : points)
            ar << &p;
        ar << &points.back();  // index 0x7FFF
        ar << &label;          // new class 0x8000, object 0x8001
        ar << &label;          // object 0x8001
        CArTestLabel other;
        ar << &other;  // class 0x8000 as a back-reference
    });
    const size_t perPoint = 2 + 8;
    const size_t firstPoint = NewClassTag(1, "CArTestPoint").size() + 8;
    // Skips the first point, 18 bytes of tag and 8 of data, and the other 32765 at 10 bytes each,
    // which puts pos at 327676.
    size_t pos = firstPoint + (points.size() - 1) * perPoint;
    const Bytes objectRef(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + 6));
    // Index 0x7FFF no longer fits the short form, because that word is the mark of a big tag; the
    // index follows it in four bytes.
    EXPECT_EQ(objectRef, (Bytes{0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}));
    pos += 6 + NewClassTag(3, "CArTestLabel").size() + 9;
    const Bytes labelRef(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                         bytes.begin() + static_cast<std::ptrdiff_t>(pos + 6));
    EXPECT_EQ(labelRef, (Bytes{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00}));
    const Bytes classRef(bytes.begin() + static_cast<std::ptrdiff_t>(pos + 6),
                         bytes.begin() + static_cast<std::ptrdiff_t>(pos + 12));
    // In the big form the class mark is the top bit of the four bytes, so class 0x8000 becomes
    // 0x80008000.
    EXPECT_EQ(classRef, (Bytes{0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80}));

    Loader in(bytes);
    std::vector<std::unique_ptr<CObject>> owned;
    CObject* pLast = nullptr;
    for (size_t i = 0; i < points.size(); ++i)
    {
        in.ar >> pLast;
        owned.emplace_back(pLast);
    }
    CObject* pRef = nullptr;
    CObject* pLabel = nullptr;
    CObject* pLabelAgain = nullptr;
    CObject* pOther = nullptr;
    in.ar >> pRef >> pLabel >> pLabelAgain >> pOther;
    owned.emplace_back(pLabel);
    owned.emplace_back(pOther);
    EXPECT_EQ(pRef, pLast);
    EXPECT_EQ(pLabel, pLabelAgain);
    EXPECT_TRUE(pOther->IsKindOf(RUNTIME_CLASS(CArTestLabel)));
    EXPECT_NE(pOther, pLabel);
}

TEST(CArchiveObjects, VersionableSchemaAcceptsOlderVersions)
{
    // The tag is the whole input, as this class stores no data. Schema 2 is below the declared 4
    // and is accepted because of VERSIONABLE_SCHEMA.
    Loader in(NewClassTag(2, "CArTestVersioned"));
    CObject* pObject = nullptr;
    in.ar >> pObject;
    std::unique_ptr<CObject> own(pObject);
    auto* p = DYNAMIC_DOWNCAST(CArTestVersioned, pObject);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_loadedSchema, 2u);
    EXPECT_EQ(p->m_secondSchemaQuery, static_cast<UINT>(-1)) << "the schema is given out once";
}

TEST(CArchiveObjects, VersionableSchemaIsStoredWithoutItsFlag)
{
    CArTestVersioned v;
    EXPECT_EQ(Store([&](CArchive& ar) { ar << &v; }), NewClassTag(4, "CArTestVersioned"));
}

TEST(CArchiveObjects, RejectedInput)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        const CRuntimeClass* requested;
        int cause;
    };
    const Bytes point = Append(NewClassTag(1, "CArTestPoint"), {1, 0, 0, 0, 2, 0, 0, 0});
    // In "object index naming a class" the valid point takes class index 1 and object index 2, so
    // the 0x0001 after it names the class where an object is expected.
    const Case cases[] = {
        {"unknown schema", Append(NewClassTag(2, "CArTestPoint"), {1, 0, 0, 0, 2, 0, 0, 0}), nullptr,
         CArchiveException::badSchema},
        {"unknown class name", NewClassTag(1, "CNoSuchClass"), nullptr, CArchiveException::badClass},
        {"class name of 64 bytes", NewClassTag(1, std::string(64, 'C')), nullptr, CArchiveException::badClass},
        {"class that cannot be archived", NewClassTag(0xFFFF, "CArTestDynamicOnly"), nullptr,
         CArchiveException::badClass},
        {"other class than requested", point, RUNTIME_CLASS(CArTestLabel), CArchiveException::badClass},
        {"class index never read", {0x05, 0x80}, nullptr, CArchiveException::badIndex},
        {"object index never read", {0x07, 0x00}, nullptr, CArchiveException::badIndex},
        {"object index naming a class", Append(point, {0x01, 0x00}), nullptr, CArchiveException::badIndex},
        {"class tag cut short", {0xFF, 0xFF, 0x01}, nullptr, CArchiveException::endOfFile},
        {"object data cut short", Append(NewClassTag(1, "CArTestPoint"), {1, 0}), nullptr,
         CArchiveException::endOfFile},
    };
    for (const Case& c : cases)
    {
        Loader in(c.bytes);
        std::vector<std::unique_ptr<CObject>> owned;
        // The loop ends only through an exception; input accepted in full would run on to the end
        // of the bytes and stop there.
        const int cause = ObjectArchiveCause([&] {
            // A case may hold a valid object first.
            for (;;)
                owned.emplace_back(in.ar.ReadObject(c.requested));
        });
        EXPECT_EQ(cause, c.cause) << c.name;
    }
}

// Arrays nested `levels` deep, each holding the next, the innermost null:
// four bytes a level after the first (class back-reference and count).
Bytes NestedArrays(int levels)
{
    Bytes bytes = Append(NewClassTag(0, "CObArray"), {0x01, 0x00});
    // 0x8001 names CObArray again and 0x0001 is a count of one. For 50000 levels the result has 16
    // + 49999 * 4 + 2 = 200014 bytes.
    for (int i = 1; i < levels; ++i)
        bytes.insert(bytes.end(), {0x01, 0x80, 0x01, 0x00});
    bytes.insert(bytes.end(), {0x00, 0x00});
    return bytes;
}

// Objects inside objects are read recursively: a limit on the depth turns a
// hostile 200 KB archive into an error instead of a stack overflow.
TEST(CArchiveObjects, NestingDeeperThanTheLimitIsRefused)
{
    {
        Loader in(NestedArrays(100));
        std::unique_ptr<CObject> outer(in.ar.ReadObject(nullptr));
        int depth = 0;
        for (CObject* p = outer.get(); p != nullptr; ++depth)
        {
            auto* array = dynamic_cast<CObArray*>(p);
            ASSERT_NE(array, nullptr);
            ASSERT_EQ(array->GetSize(), 1);
            p = array->GetAt(0);
        }
        EXPECT_EQ(depth, 100);
        // Free the chain from the outside in.
        for (CObject* p = outer.release(); p != nullptr;)
        {
            auto* array = static_cast<CObArray*>(p);
            // The inner array is fetched before its holder is deleted, because deleting an array
            // does not delete its elements and the pointer would be lost.
            p = array->GetSize() > 0 ? array->GetAt(0) : nullptr;
            delete array;
        }
    }
    for (const int levels : {static_cast<int>(CArchive::kMaxObjectDepth) + 1, 50000})
    {
        Loader in(NestedArrays(levels));
        EXPECT_EQ(ObjectArchiveCause([&] { delete in.ar.ReadObject(nullptr); }), CArchiveException::genericException)
            << levels;
    }
}

// A collection whose load fails after a whole inner collection was read
// frees the inner one's objects too: the collections do not own them, so
// nobody else could. A map that names a key twice is damaged (a stored map
// never does) and would drop the first value where nobody could free it.
TEST(CArchiveObjects, AFailedLoadOfNestedCollectionsLeavesNoObjectBehind)
{
    const Bytes counted = NewClassTag(1, "CArTestCounted");
    struct Case
    {
        const char* name;
        Bytes bytes;
        int cause;
    };
    // The first three cases announce two entries but hold only one, a complete inner collection
    // with a counted object, so the bytes run out at the second. In the duplicate-key cases the
    // last tag names CArTestCounted again: the map takes indexes 1 and 2, so that class is 3 and
    // its tag 0x8003; inside an array everything moves up by two, giving 0x8005.
    const Case cases[] = {
        {"CObArray", Append(Append(NewClassTag(0, "CObArray"), {0x02, 0x00, 0x01, 0x80, 0x01, 0x00}), counted),
         CArchiveException::endOfFile},
        {"CObList", Append(Append(NewClassTag(0, "CObList"), {0x02, 0x00, 0x01, 0x80, 0x01, 0x00}), counted),
         CArchiveException::endOfFile},
        {"CMapStringToOb",
         Append(Append(NewClassTag(0, "CMapStringToOb"), {0x02, 0x00, 0x01, 'a', 0x01, 0x80, 0x01, 0x00, 0x01, 'b'}),
                counted),
         CArchiveException::endOfFile},
        {"CMapStringToOb, a key twice",
         Append(Append(Append(NewClassTag(0, "CMapStringToOb"), {0x02, 0x00, 0x01, 'a'}), counted),
                {0x01, 'a', 0x03, 0x80}),
         CArchiveException::genericException},
        {"CMapStringToOb, a key twice inside an array",
         Append(Append(Append(NewClassTag(0, "CObArray"), {0x01, 0x00}),
                       Append(Append(NewClassTag(0, "CMapStringToOb"), {0x02, 0x00, 0x01, 'a'}), counted)),
                {0x01, 'a', 0x05, 0x80}),
         CArchiveException::genericException},
    };
    for (const Case& c : cases) {
        Loader in(c.bytes);
        EXPECT_EQ(ObjectArchiveCause([&] { delete in.ar.ReadObject(nullptr); }), c.cause) << c.name;
        EXPECT_EQ(CArTestCounted::s_live, 0) << c.name;
        // Reset, so objects left by one failed case are not counted against the next.
        CArTestCounted::s_live = 0;
    }
}

TEST(CArchiveObjects, SerializeClassWritesAndChecksTheTag)
{
    const Bytes bytes = Store([](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CArTestPoint));
        ar.SerializeClass(RUNTIME_CLASS(CArTestPoint));
    });
    // The second call finds the class known and writes only the back-reference 0x8001.
    EXPECT_EQ(bytes, Append(NewClassTag(1, "CArTestPoint"), {0x01, 0x80}));

    Loader in(bytes);
    in.ar.SerializeClass(RUNTIME_CLASS(CArTestPoint));
    EXPECT_EQ(in.ar.GetObjectSchema(), 1u);
    in.ar.SerializeClass(RUNTIME_CLASS(CArTestPoint));
    // The schema can be queried again after each class tag, also when the tag was a
    // back-reference.
    EXPECT_EQ(in.ar.GetObjectSchema(), 1u);

    Loader wrong(bytes);
    EXPECT_EQ(ObjectArchiveCause([&] { wrong.ar.SerializeClass(RUNTIME_CLASS(CArTestLabel)); }),
              CArchiveException::badClass);
}

TEST(CArchiveObjects, WritingANonSerialClassIsRefused)
{
    CArTestDynamicOnly o;
    bool refused = false;
    // The expected exception is not a CArchiveException, so ObjectArchiveCause would let it
    // through; the test catches and frees it itself.
    try
    {
        Store([&](CArchive& ar) { ar << &o; });
    }
    catch (CNotSupportedException* e)
    {
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
}
} // namespace
