#pragma once
// Hostile texts of about 1 MB for the tree comparisons: siblings that are all
// equal, or that match only at the last candidate, wide and deep.
#include <string>
#include <time.h>

namespace Vyk::geo2::hostile_texts {

inline std::string equal_siblings(const std::string& leaf, const std::string& last, int count)
{
    std::string text = "N[";
    for (int i = 0; i < count - 1; ++i)
        text += leaf + ",";
    return text + last + "]";
}

struct texts
{
    std::string ones;          // 200000 equal leaves
    std::string twos_then_one; // 199999 leaves, then the one the other holds
    std::string deep;          // four equal subtrees per level, eight levels
    std::string deep_last_differs;
};

inline texts make()
{
    texts t;
    const int wide = 200000;
    t.ones = equal_siblings("L[1]", "L[1]", wide);
    t.twos_then_one = equal_siblings("L[2]", "L[1]", wide);
    t.deep = "L[1]";
    for (int level = 0; level < 8; ++level)
        t.deep = equal_siblings(t.deep, t.deep, 4);
    t.deep_last_differs = t.deep;
    t.deep_last_differs.replace(t.deep_last_differs.rfind("L[1]"), 4, "L[3]");
    return t;
}

// CPU seconds of the calling thread: a bound on it holds however busy the
// machine is, where wall time grows with every other process.
inline double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace Vyk::geo2::hostile_texts
