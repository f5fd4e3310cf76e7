#pragma once
// Owner of a dlopen handle. Only absolute paths are opened, so neither the
// current folder nor the library search path can slip a file in.
#include <string>

namespace vyk::kernel {

class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    // Opens with RTLD_NOW | RTLD_LOCAL; a relative path or a failure leaves it closed.
    explicit DynamicLibrary(const std::string& absolutePath);
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    ~DynamicLibrary();

    bool IsOpen() const { return m_handle != nullptr; }
    // The address of the symbol, or null.
    void* Symbol(const char* name) const;
    // dlerror's text of the last failed open, empty otherwise.
    const std::string& Error() const { return m_error; }

private:
    void Close();

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace vyk::kernel
