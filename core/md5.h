#pragma once
// The block step of the MD5 digest (RFC 1321); callers keep the chaining
// state and do the padding and length themselves.
#include <array>
#include <cstdint>

// Words A, B, C, D in that order.
using Md5State = std::array<std::uint32_t, 4>;

// Processes one 64-byte block; output and input may be the same object.
Md5State* Md5ProcessBlock(Md5State& output, const std::uint8_t (&block)[64], const Md5State& input);

#include <cstddef>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

// Overwrites the storage with zeros before handing it back.
template <typename T>
struct Md5ZeroingAllocator
{
    using value_type = T;
    Md5ZeroingAllocator() = default;
    template <typename U>
    Md5ZeroingAllocator(const Md5ZeroingAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, std::size_t count) noexcept
    {
        explicit_bzero(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }
    template <typename U>
    bool operator==(const Md5ZeroingAllocator<U>&) const noexcept
    {
        return true;
    }
};

// 16 bytes, zeroed before the buffer is released.
using Md5Digest = std::vector<std::uint8_t, Md5ZeroingAllocator<std::uint8_t>>;

// The MD5 digest of a byte range or of a string's characters.
Md5Digest md5_digest(const std::uint8_t* data, std::size_t size);
Md5Digest md5_digest(const std::string& text);
