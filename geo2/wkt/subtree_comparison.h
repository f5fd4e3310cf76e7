#pragma once
// The tolerant comparison behind wkt::equal and const_wkt_object::equal,
// written once over the node type. Only those two source files include it.
//
// A `Node` adaptor gives:
//   using node = ...;                     // wkt_object or const_wkt_object_node
//   static std::size_t head_hash(const node&);                // keyword and values
//   static bool same_head(const node&, const node&);          // identical keyword and values
//   static bool equal_heads(const node&, const node&, bool compare_names); // tolerant
//   static bool matched_by_keyword(const node&);             // AUTHORITY, UNIT, PROJECTION_NAME
// The node itself answers child_nodes(), child(keyword), child_count() and
// is_list().
#include "geo2/wkt/wkt_object.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vyk::geo2::wkt::detail {

inline void mix_hash(std::size_t& hash, std::size_t part)
{
    hash ^= part + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
}

// Identical subtrees share one class number, so that a comparison made once
// for a pair of classes answers for every pair of copies: hostile texts with
// many equal siblings stay polynomial.
template <class Node>
class subtree_classes
{
public:
    using node = typename Node::node;

    std::uint32_t of(const node& n)
    {
        if (const auto known = classes_.find(&n); known != classes_.end())
            return known->second;
        std::vector<std::uint32_t> children;
        children.reserve(n.child_count());
        std::size_t hash = Node::head_hash(n);
        for (const node& child : n.child_nodes()) {
            children.push_back(of(child));
            mix_hash(hash, children.back());
        }
        // Equal hashes are checked against the class's first node.
        std::vector<representative>& bucket = buckets_[hash];
        for (const representative& r : bucket) {
            if (r.children == children && Node::same_head(*r.n, n)) {
                classes_.emplace(&n, r.id);
                return r.id;
            }
        }
        const auto id = static_cast<std::uint32_t>(count_++);
        bucket.push_back({&n, std::move(children), id});
        classes_.emplace(&n, id);
        return id;
    }

private:
    struct representative
    {
        const node* n;
        std::vector<std::uint32_t> children;
        std::uint32_t id;
    };
    std::unordered_map<const node*, std::uint32_t> classes_;
    std::unordered_map<std::size_t, std::vector<representative>> buckets_;
    std::size_t count_ = 0;
};

template <class Node>
class subtree_comparison
{
public:
    using node = typename Node::node;

    explicit subtree_comparison(bool compare_names) : compare_names_(compare_names) {}

    bool equal(const node& first, const node& second)
    {
        if (&first == &second)
            return true;
        const std::uint32_t a = classes_.of(first);
        const std::uint32_t b = classes_.of(second);
        if (a == b)
            return true; // identical texts
        const std::uint64_t pair = (std::uint64_t{a} << 32) | b;
        if (const auto known = answers_.find(pair); known != answers_.end())
            return known->second;
        const bool answer = compare(first, second);
        answers_.emplace(pair, answer);
        return answer;
    }

private:
    static long trivial_transforms(const node& n)
    {
        long count = 0;
        for (const node& c : n.child_nodes())
            count += is_trivial_transform(c) ? 1 : 0;
        return count;
    }

    bool compare(const node& first, const node& second)
    {
        if (!Node::equal_heads(first, second, compare_names_))
            return false;

        long first_count = first.child_count();
        long second_count = second.child_count();
        for (const char* k : {"AUTHORITY", "UNIT", "PROJECTION_NAME"}) {
            const node* a = first.child(k);
            const node* b = second.child(k);
            first_count -= a != nullptr ? 1 : 0;
            second_count -= b != nullptr ? 1 : 0;
            const bool counts = compare_names_ || std::string_view(k) != "PROJECTION_NAME";
            if (a != nullptr && b != nullptr && counts && !equal(*a, *b))
                return false;
        }
        first_count -= trivial_transforms(first);
        second_count -= trivial_transforms(second);
        if (first_count != second_count)
            return false;

        const auto& firsts = first.child_nodes();
        const auto& seconds = second.child_nodes();
        auto from = firsts.begin();
        if (first.is_list() && first_count != 0) {
            if (seconds.empty() || !equal(*from, *seconds.begin()))
                return false;
            ++from;
        }
        // The second node's children, one of each class.
        std::unordered_set<std::uint32_t> second_classes;
        std::vector<const node*> distinct_seconds;
        for (const node& d : seconds)
            if (second_classes.insert(classes_.of(d)).second)
                distinct_seconds.push_back(&d);
        // Each class of the first node's children is looked at once.
        std::unordered_set<std::uint32_t> seen;
        for (auto c = from; c != firsts.end(); ++c) {
            const std::uint32_t id = classes_.of(*c);
            if (!seen.insert(id).second || second_classes.count(id) != 0 || Node::matched_by_keyword(*c))
                continue;
            const bool found = std::any_of(distinct_seconds.begin(), distinct_seconds.end(),
                                           [&](const node* d) { return equal(*c, *d); });
            if (!found && !is_trivial_transform(*c))
                return false;
        }
        return true;
    }

    bool compare_names_;
    subtree_classes<Node> classes_;
    std::unordered_map<std::uint64_t, bool> answers_;
};

} // namespace Vyk::geo2::wkt::detail
