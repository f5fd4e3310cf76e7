#pragma once
// The block step of the MD5 digest (RFC 1321); callers keep the chaining
// state and do the padding and length themselves.
#include <array>
#include <cstdint>

// Words A, B, C, D in that order.
using Md5State = std::array<std::uint32_t, 4>;

// Processes one 64-byte block; output and input may be the same object.
Md5State* Md5ProcessBlock(Md5State& output, const std::uint8_t (&block)[64], const Md5State& input);
