/*
 * Loads a shared library through dlopen and holds its handle until it is closed; failures are kept
 * as text, not thrown. A move empties the source's handle, so one object closes it.
 */
#include "platform/kernel/dynamic_library.h"

#include <dlfcn.h>
#include <utility>

namespace vyk::kernel {

DynamicLibrary::DynamicLibrary(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/') {
        m_error = "not an absolute path";
        return;
    }
    m_handle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        // Read once into a variable, because dlerror clears the error as it returns it.
        const char* text = ::dlerror();
        m_error = text ? text : "dlopen failed";
    }
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)), m_error(std::move(other.m_error))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        // The handle held so far is released first, or it would be lost.
        Close();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

void DynamicLibrary::Close()
{
    if (m_handle)
        ::dlclose(m_handle);
    // Nulled so that a repeated Close does nothing.
    m_handle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const
{
    if (!m_handle || !name)
        return nullptr;
    return ::dlsym(m_handle, name);
}

} // namespace vyk::kernel
