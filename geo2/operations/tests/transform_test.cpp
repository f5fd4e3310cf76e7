/*
 * Tests the transform interface's default answers, the identity, and combine, which runs a list of
 * transforms as one. The chains mix offsets with a local scaling, because the two do not commute
 * and a wrong order therefore changes the numbers. Inverting a chain must reverse the order,
 * invert the members and exchange the outer kinds. Further tests establish that a chain owns its
 * members, by altering or destroying the originals, and that edits with positions past the end
 * stay harmless.
 */
#include "geo2/operations/combine.h"
#include "geo2/operations/identity.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vyk::geo2::transform_tests {

using test_doubles::offset_transform;

// The first character lands in the highest byte: 'c', 'o', 'm', 'b' are 0x63, 0x6F, 0x6D, 0x62.
// The run-time tests below expect the same numbers from tag().
static_assert(make_tag("comb") == 0x636F6D62u);
static_assert(make_tag("iden") == 0x6964656Eu);
static_assert(make_tag("null") == 0x6E756C6Cu);

// x, y, z times a factor: does not commute with an offset.
class scale_transform : public transform
{
public:
    scale_transform(double factor, std::uint16_t from = 0, std::uint16_t to = 0) : factor(factor), from(from), to(to) {}
    point3 apply(const point3& in) override { return {in.x * factor, in.y * factor, in.z * factor}; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<scale_transform>(*this); }
    std::unique_ptr<transform> inverse() const override
    {
        // The kinds are exchanged along with the reciprocal, so that an inverted chain still
        // reports the right ends. The factor must not be 0; the test factor 2 has the exact
        // reciprocal 0.5.
        return std::make_unique<scale_transform>(1.0 / factor, to, from);
    }
    std::uint16_t source_kind() const override { return from; }
    std::uint16_t target_kind() const override { return to; }
    const std::type_info& type() const override { return typeid(scale_transform); }

    // Public so that tests can change a member after building a chain and see whether the chain
    // notices.
    double factor;
    std::uint16_t from;
    std::uint16_t to;
};

// Only the abstract slots: the base answers the rest.
class bare_transform : public transform
{
public:
    point3 apply(const point3& in) override { return in; }
    std::unique_ptr<transform> clone() const override { return std::make_unique<bare_transform>(); }
    std::unique_ptr<transform> inverse() const override { return std::make_unique<bare_transform>(); }
    const std::type_info& type() const override { return typeid(bare_transform); }
};

// Compares within a few units in the last place. NaN equals nothing, not even itself, so NaN
// results need isnan instead.
void ExpectPoint(const point3& p, double x, double y, double z)
{
    EXPECT_DOUBLE_EQ(p.x, x);
    EXPECT_DOUBLE_EQ(p.y, y);
    EXPECT_DOUBLE_EQ(p.z, z);
}

TEST(Transform, BaseAnswers)
{
    const bare_transform t;
    EXPECT_EQ(t.source_kind(), 0);
    EXPECT_EQ(t.target_kind(), 0);
    // The default tag is the packed form of "null", not zero.
    EXPECT_EQ(t.tag(), 0x6E756C6Cu);
    EXPECT_EQ(t.epsg_code(), 0);
    EXPECT_EQ(t.method_name(), "");
    EXPECT_EQ(t.type(), typeid(bare_transform));
    EXPECT_NE(t.type(), typeid(identity));
}

TEST(Transform, IdentityReturnsItsInput)
{
    identity id;
    ExpectPoint(id.apply({1, 2, 3}), 1, 2, 3);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const point3 out = id.apply({nan, 2, nan});
    EXPECT_TRUE(std::isnan(out.x));
    EXPECT_TRUE(std::isnan(out.z));
    // Clone and inverse behave alike for an identity, but each must still hand out a new object,
    // as the caller owns the result.
    for (const auto& copy : {id.clone(), id.inverse()}) {
        EXPECT_EQ(copy->type(), typeid(identity));
        EXPECT_EQ(copy->tag(), 0x6964656Eu);
        EXPECT_NE(copy.get(), &id);
    }
}

TEST(Combine, EmptyChain)
{
    // With no members the chain passes points through, yet it still reports its own type and tag
    // rather than the identity's.
    combine chain;
    ExpectPoint(chain.apply({1, 2, 3}), 1, 2, 3);
    EXPECT_EQ(chain.source_kind(), 0);
    EXPECT_EQ(chain.target_kind(), 0);
    EXPECT_EQ(chain.tag(), 0x636F6D62u);
    EXPECT_EQ(chain.type(), typeid(combine));
    EXPECT_EQ(chain.inverse()->type(), typeid(combine));
}

// A = x + 1, B = 2x, C = x + 10: the order shows in the result.
TEST(Combine, AppliesInOrderAndInvertsInReverse)
{
    // Each member's target kind is the next one's source kind, and the chain reports only the
    // outer two. For x the steps are (1 + 1) * 2 + 10 = 14; running the members backwards would
    // give (1 + 10) * 2 + 1 = 23.
    combine chain(offset_transform({1, 1, 1}, 0x0112, 0x1011), scale_transform(2, 0x1011, 0x1014),
                  offset_transform({10, 10, 10}, 0x1014, 0x1018));
    ASSERT_EQ(chain.size(), 3u);
    ExpectPoint(chain.apply({1, 2, 3}), 14, 16, 18);
    EXPECT_EQ(chain.source_kind(), 0x0112);
    EXPECT_EQ(chain.target_kind(), 0x1018);

    // C⁻¹, then B⁻¹, then A⁻¹: ((14 - 10) / 2) - 1 = 1.
    const auto back = chain.inverse();
    ExpectPoint(back->apply({14, 16, 18}), 1, 2, 3);
    EXPECT_EQ(back->source_kind(), 0x1018);
    EXPECT_EQ(back->target_kind(), 0x0112);
    // The inverse of the inverse runs the first direction with its kinds.
    const auto again = back->inverse();
    ExpectPoint(again->apply({1, 2, 3}), 14, 16, 18);
    EXPECT_EQ(again->source_kind(), 0x0112);
    EXPECT_EQ(again->target_kind(), 0x1018);
}

TEST(Combine, InvertInPlaceUndoesTheChain)
{
    combine chain(std::make_unique<offset_transform>(point3{1, 1, 1}, 0x0112, 0x1011),
                  std::make_unique<scale_transform>(2, 0x1011, 0x1014));
    // The copy must be deep, since the untouched original is still needed below to produce the
    // point that the inverted chain undoes: 3 becomes 8, then 8 * 0.5 - 1 = 3.
    combine inverted(chain);
    inverted.invert_in_place();
    EXPECT_EQ(inverted.at(0).type(), typeid(scale_transform));
    EXPECT_DOUBLE_EQ(static_cast<scale_transform&>(inverted.at(0)).factor, 0.5);
    EXPECT_EQ(inverted.at(1).type(), typeid(offset_transform));
    EXPECT_EQ(inverted.source_kind(), 0x1014);
    EXPECT_EQ(inverted.target_kind(), 0x0112);
    ExpectPoint(inverted.apply(chain.apply({3, -4, 5})), 3, -4, 5);
}

TEST(Combine, MembersFromReferencesStayIndependent)
{
    auto a = std::make_unique<offset_transform>(point3{1, 0, 0});
    auto b = std::make_unique<scale_transform>(3);
    combine chain(std::vector<std::reference_wrapper<const transform>>{*a, *b});
    combine by_args(*a, *b);
    // Had the chain kept references, x would now be (1 + 100) * 100 = 10100 instead of (1 + 1) * 3
    // = 6.
    a->offset.x = 100;
    b->factor = 100;
    ExpectPoint(chain.apply({1, 1, 1}), 6, 3, 3);
    // Destroying the originals shows that neither way of constructing a chain leaves it depending
    // on the caller's objects.
    a.reset();
    b.reset();
    ExpectPoint(chain.apply({1, 1, 1}), 6, 3, 3);
    ExpectPoint(by_args.apply({1, 1, 1}), 6, 3, 3);

    // A clone is independent of the chain it came from.
    auto copy = chain.clone();
    // at() gives access to the chain's own member, so this edit would turn the clone's 6 into 3 if
    // the two shared it.
    static_cast<offset_transform&>(chain.at(0)).offset.x = 0;
    ExpectPoint(copy->apply({1, 1, 1}), 6, 3, 3);
}

TEST(Combine, Editing)
{
    combine chain;
    chain.append(offset_transform({1, 0, 0}));
    chain.append(std::make_unique<scale_transform>(2));
    EXPECT_EQ(chain.insert(0, scale_transform(10)), 0u);
    // A position past the end is taken as the end, and the return value tells where the member
    // really went: index 3.
    EXPECT_EQ(chain.insert(99, std::make_unique<offset_transform>(point3{0, 0, 1})), 3u);
    ExpectPoint(chain.apply({1, 1, 1}), 22, 20, 21); // ((10 + 1) * 2, 10 * 2, 10 * 2 + 1)
    EXPECT_EQ(chain.erase(1), 1u);
    ExpectPoint(chain.apply({1, 1, 1}), 20, 20, 21);
    // Erasing past the end removes nothing and hands back the position it was given.
    EXPECT_EQ(chain.erase(7), 7u);
    EXPECT_EQ(chain.size(), 3u);
    const offset_transform five({5, 5, 5});
    // assign replaces the old members instead of appending: were they still there, their z offset
    // would make the last coordinate 6.
    chain.assign({five});
    ExpectPoint(chain.apply({0, 0, 0}), 5, 5, 5);
    chain.clear();
    EXPECT_TRUE(chain.empty());
}

} // namespace Vyk::geo2::transform_tests
