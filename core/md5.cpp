/*
 * Computes MD5 digests, either one 64-byte block at a time or over a whole buffer. The
 * whole-buffer function feeds each full block through the block step, chaining the state from call
 * to call, then builds the padded tail and runs it through the same step. The final four state
 * words become the 16 digest bytes, low byte first.
 */
#include "core/md5.h"

namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must stay within 1 to 31, as a shift by 32 is undefined; the kShift values run from 4 to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

Md5State* Md5ProcessBlock(Md5State& output, const std::uint8_t (&block)[64], const Md5State& input)
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;

    const Md5State start = input; // output may alias input
    std::uint32_t a = start[0], b = start[1], c = start[2], d = start[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        // Each round reads all 16 words once in its own order, since 5, 3 and 7 share no factor
        // with 16. Round 1 starts at word 1 (81 % 16), then takes 6 and 11.
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const std::uint32_t rotated = RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    output = {start[0] + a, start[1] + b, start[2] + c, start[3] + d};
    return &output;
}

#include <cstring>

Md5Digest md5_digest(const std::uint8_t* data, std::size_t size)
{
    Md5State state = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::uint8_t block[64];
    std::size_t offset = 0;
    for (; size - offset >= 64; offset += 64) {
        std::memcpy(block, data + offset, 64);
        Md5ProcessBlock(state, block, state);
    }
    const std::size_t rest = size - offset;
    std::uint8_t tail[128] = {};
    // An empty input may come with a null pointer, which memcpy must not get.
    if (rest > 0)
        std::memcpy(tail, data + offset, rest);
    tail[rest] = 0x80;
    // The 0x80 byte and the 8-byte length need 9 bytes: 55 bytes left over fill one block exactly,
    // 56 spill into a second.
    const std::size_t tail_size = rest < 56 ? 64 : 128;
    const std::uint64_t bits = static_cast<std::uint64_t>(size) * 8u;
    // The length counts bits and is stored low byte first: 3 input bytes put 24 in the first of
    // the eight.
    for (int i = 0; i < 8; ++i)
        tail[tail_size - 8 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    for (std::size_t at = 0; at < tail_size; at += 64) {
        std::memcpy(block, tail + at, 64);
        Md5ProcessBlock(state, block, state);
    }
    Md5Digest digest(16);
    for (int word = 0; word < 4; ++word)
        for (int i = 0; i < 4; ++i)
            digest[word * 4 + i] = static_cast<std::uint8_t>(state[word] >> (8 * i));
    // The input may be secret: leave no copy of it on the stack.
    explicit_bzero(block, sizeof block);
    explicit_bzero(tail, sizeof tail);
    explicit_bzero(state.data(), sizeof state);
    return digest;
}

Md5Digest md5_digest(const std::string& text)
{
    return md5_digest(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
