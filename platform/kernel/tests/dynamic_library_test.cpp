#include "platform/kernel/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <link.h>

#include <string>

namespace dynamic_library_test {

// The absolute path of the loaded C library, as the dynamic loader knows it
// (not through the address of one of its functions: a sanitizer runtime
// linked into the program defines strlen there).
std::string LoadedLibcPath()
{
    void* handle = ::dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return {};
    link_map* map = nullptr;
    std::string path;
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
        path = map->l_name;
    ::dlclose(handle);
    return path;
}

TEST(DynamicLibrary, OnlyAbsolutePathsAreOpened)
{
    const vyk::kernel::DynamicLibrary relative("libc.so.6");
    EXPECT_FALSE(relative.IsOpen());
    EXPECT_EQ(relative.Symbol("strlen"), nullptr);
    const vyk::kernel::DynamicLibrary missing("/nonexistent-h60/library.so");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_EQ(vyk::kernel::DynamicLibrary().Symbol("strlen"), nullptr);
}

TEST(DynamicLibrary, SymbolsOfAnOpenLibraryAndMoves)
{
    const std::string path = LoadedLibcPath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.front(), '/');
    vyk::kernel::DynamicLibrary library(path);
    ASSERT_TRUE(library.IsOpen()) << library.Error();
    EXPECT_NE(library.Symbol("strlen"), nullptr);
    EXPECT_EQ(library.Symbol("no_such_symbol_h60"), nullptr);
    vyk::kernel::DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_NE(moved.Symbol("strlen"), nullptr);
}

} // namespace dynamic_library_test
