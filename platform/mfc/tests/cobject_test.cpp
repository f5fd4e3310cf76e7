/*
 * Checks the run-time class information that the class macros attach: recorded name, size, base
 * link and schema, walks along the base chain, creation from a name, and the serializable flag.
 * The small classes at the top differ in the macro they use, from none at all to the serial one,
 * and the tests compare how those levels answer. The serial class is declared in one place and
 * implemented further down, once the archive type is complete.
 */
#include "platform/mfc/cobject.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class CShape : public CObject
{
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CCircle : public CShape
{
    DECLARE_DYNCREATE(CCircle)
public:
    // The initializer makes the constructor visible from outside: a test creates the class by name
    // and expects to read 3 here.
    int m_radius = 3;
};
IMPLEMENT_DYNCREATE(CCircle, CShape)

class CPlain : public CObject
{};
} // namespace

namespace test_space
{
class CVersioned : public CObject
{
    DECLARE_SERIAL(CVersioned)
};
} // namespace test_space

// Serial classes get an archive extraction operator, which needs CArchive.
#include "platform/mfc/carchive.h"
namespace test_space
{
// The flag and the number 2 are kept in one schema value, so the test compares m_wSchema with both
// combined.
IMPLEMENT_SERIAL(CVersioned, CObject, VERSIONABLE_SCHEMA | 2)
}

namespace
{
TEST(CObject, RuntimeClassDescribesTheClass)
{
    const CRuntimeClass* pClass = RUNTIME_CLASS(CCircle);
    EXPECT_STREQ(pClass->m_lpszClassName, "CCircle");
    EXPECT_EQ(pClass->m_nObjectSize, static_cast<int>(sizeof(CCircle)));
    EXPECT_EQ(pClass->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(test_space::CVersioned)->m_wSchema, VERSIONABLE_SCHEMA | 2);
}

TEST(CObject, IsKindOfFollowsTheBaseChain)
{
    CCircle circle;
    const CPlain plain;
    EXPECT_EQ(circle.GetRuntimeClass(), RUNTIME_CLASS(CCircle));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(circle.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(circle.IsKindOf(RUNTIME_CLASS(test_space::CVersioned)));
    // A class without its own information answers as its nearest registered base.
    EXPECT_EQ(plain.GetRuntimeClass(), RUNTIME_CLASS(CObject));
    // A successful downcast keeps the address, while a class mismatch and a null input both give
    // null.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, &circle), &circle);
    EXPECT_EQ(DYNAMIC_DOWNCAST(test_space::CVersioned, &circle), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CShape, static_cast<CObject*>(nullptr)), nullptr);
}

TEST(CObject, DynamicCreationByName)
{
    std::unique_ptr<CObject> created(CRuntimeClass::CreateObject("CCircle"));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->IsKindOf(RUNTIME_CLASS(CCircle)));
    EXPECT_EQ(static_cast<CCircle*>(created.get())->m_radius, 3);

    // Classes are found by their bare name, without the namespace test_space.
    EXPECT_EQ(CRuntimeClass::FromName("CVersioned"), RUNTIME_CLASS(test_space::CVersioned));
    EXPECT_EQ(CRuntimeClass::FromName("CShape"), RUNTIME_CLASS(CShape));
    EXPECT_EQ(CRuntimeClass::CreateObject("CShape"), nullptr);   // not creatable
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject(nullptr), nullptr);
}

TEST(CObject, OnlySerialClassesAreSerializable)
{
    CCircle circle;
    test_space::CVersioned versioned;
    EXPECT_FALSE(circle.IsSerializable());
    EXPECT_TRUE(versioned.IsSerializable());
}
} // namespace
