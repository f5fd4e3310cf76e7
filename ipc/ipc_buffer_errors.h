#pragma once
// Errors of the block operations of an IPC buffer.
#include <exception>
#include <string>

namespace Vyk::IpcBuffer {

class Error : public std::exception
{
public:
    explicit Error(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// A new data segment could not be created.
class ResizeError : public Error
{
public:
    using Error::Error;
};

// The buffer's layout does not fit its data segment (a damaged segment, or
// one of another writer): a block, descriptor or record lies outside it.
class LayoutError : public Error
{
public:
    using Error::Error;
};

// A ring block or record could not be added.
class AddError : public Error
{
public:
    using Error::Error;
};

} // namespace Vyk::IpcBuffer
