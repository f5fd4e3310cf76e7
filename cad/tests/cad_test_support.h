#pragma once
// Test support for the ZKF loaders: a temporary folder, XBC containers around
// a ZKF image (written with XbcContainer's own writer), and a watch on the
// largest heap allocation made while a reader runs.
#include "cad/xbc/xbc_container.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VYK_CAD_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(VYK_CAD_TEST_ASAN)
#define VYK_CAD_TEST_ASAN 1
#endif
#ifdef VYK_CAD_TEST_ASAN
// Declared here: GCC ships no allocator_interface.h, but its runtime has it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace cad_test_support {

class temp_folder
{
public:
    temp_folder()
        : m_path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("vyk-cad-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(m_path);
    }
    ~temp_folder()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(m_path, ignored);
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    const boost::filesystem::path& path() const { return m_path; }

    boost::filesystem::path save(const std::string& name, const std::string& bytes) const
    {
        const auto file = m_path / name;
        std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(out.good()) << file;
        return file;
    }

private:
    boost::filesystem::path m_path;
};

inline constexpr const char* xbc_test_header = "%% KRV 3.0 Binary\n%%\f\n";

struct xbc_layout
{
    int outer_id = Vyk::xbc_zkf_object_id;
    int inner_id = Vyk::xbc_zkf_data_id;
    bool end_record = true;
};

// Writes a container: the header, an object outer_id whose first child
// inner_id holds payload, then the end record. Returns the payload start of
// the inner object.
inline std::int64_t write_xbc(const boost::filesystem::path& file, const std::string& payload,
                              const xbc_layout& layout = {})
{
    Vyk::XbcContainer x;
    // Read access too: RewriteObjectHeader reads the outer header back.
    EXPECT_EQ(x.OpenFile(file, "w+b"), 0) << file;
    x.Write(xbc_test_header, 1, std::strlen(xbc_test_header));
    x.BeginObject(layout.outer_id, 1, 0);
    const std::int64_t outer_start = x.Tell();
    x.BeginObject(layout.inner_id, 1, 0);
    const std::int64_t inner_start = x.Tell();
    x.Write(payload.data(), 1, payload.size());
    x.EndObject();
    x.RewriteObjectHeader(outer_start);
    if (layout.end_record) {
        x.BeginObject(Vyk::xbc_end_record_id, 1, 0);
        x.EndObject();
    }
    EXPECT_EQ(x.Close(), 0);
    return inner_start;
}

// Overwrites the 32-bit and the 64-bit size of the record whose payload
// starts at payload_start.
inline void patch_xbc_sizes(const boost::filesystem::path& file, std::int64_t payload_start, std::int32_t size32,
                            std::int64_t size64)
{
    std::fstream f(file.string(), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(payload_start - 32 + 4);
    f.write(reinterpret_cast<const char*>(&size32), sizeof size32);
    f.seekp(payload_start - 32 + 15);
    f.write(reinterpret_cast<const char*>(&size64), sizeof size64);
    EXPECT_TRUE(f.good()) << file;
}

// The largest single heap allocation made while the watch lives; -1 when the
// build cannot watch (no AddressSanitizer).
class allocation_watch
{
public:
    allocation_watch()
    {
#ifdef VYK_CAD_TEST_ASAN
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
        m_available = installed;
#endif
        largest().store(0);
        watching().store(true);
    }
    ~allocation_watch()
    {
        watching().store(false);
    }

    std::int64_t largest_allocation() const
    {
        return m_available ? static_cast<std::int64_t>(largest().load()) : -1;
    }

private:
    static std::atomic<std::size_t>& largest()
    {
        static std::atomic<std::size_t> value{0};
        return value;
    }
    static std::atomic<bool>& watching()
    {
        static std::atomic<bool> value{false};
        return value;
    }
    static void on_malloc(const volatile void*, std::size_t size)
    {
        if (!watching().load(std::memory_order_relaxed))
            return;
        std::size_t seen = largest().load(std::memory_order_relaxed);
        while (size > seen && !largest().compare_exchange_weak(seen, size)) {
        }
    }
    static void on_free(const volatile void*) {}

    bool m_available = false;
};

} // namespace cad_test_support

#undef VYK_CAD_TEST_ASAN
