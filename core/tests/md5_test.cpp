/*
 * Checks MD5 on two levels: the raw block transform, and the whole-message function built for
 * callers. Md5Hex does the padding itself and chains Md5ProcessBlock over the blocks, so a failure
 * there points at the transform. DigestHex hands the unpadded message to md5_digest, so the second
 * suite also covers that function's own padding. Both helpers turn the result into lower-case hex
 * for comparison with known digests.
 */
#include "core/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Digest of a whole message, padded here as RFC 1321 describes.
std::string Md5Hex(const std::string& message)
{
    std::string padded = message;
    padded += '\x80';
    // Filling up to 56 modulo 64 leaves room for the 8 length bytes. 55 bytes plus the 0x80 make
    // 56, so one block is enough; 56 bytes plus it make 57, which is filled to 120 and ends as two
    // blocks.
    while (padded.size() % 64 != 56)
        padded += '\0';
    // The length counts bits of the message before padding and is appended lowest byte first.
    const std::uint64_t bits = std::uint64_t(message.size()) * 8;
    for (int i = 0; i < 8; ++i)
        padded += static_cast<char>((bits >> (8 * i)) & 0xFF);

    Md5State state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (std::size_t offset = 0; offset < padded.size(); offset += 64) {
        std::uint8_t block[64];
        std::memcpy(block, padded.data() + offset, 64);
        // The state is output and input at once, which chains the blocks; the function must return
        // the address of its output.
        EXPECT_EQ(Md5ProcessBlock(state, block, state), &state);
    }
    std::string hex;
    for (std::uint32_t word : state) {
        // The digest text lists the bytes of a word from the lowest up, so 0x67452301 would print
        // as 01234567.
        for (int i = 0; i < 4; ++i) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02x", (word >> (8 * i)) & 0xFF);
            hex += byte;
        }
    }
    return hex;
}

TEST(Md5ProcessBlock, Rfc1321TestSuite)
{
    const struct {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Md5Hex(c.message), c.digest) << '"' << c.message << '"';
}

TEST(Md5ProcessBlock, SeparateOutputLeavesInputUntouched)
{
    const Md5State input = {1, 2, 3, 4};
    Md5State aliased = input;
    // Starts as zeros while aliased starts as the input, so equal results show that the output's
    // old content has no influence.
    Md5State output{};
    std::uint8_t block[64] = {};
    block[0] = 0x80;
    Md5ProcessBlock(output, block, input);
    Md5ProcessBlock(aliased, block, aliased);
    EXPECT_EQ(input, (Md5State{1, 2, 3, 4}));
    EXPECT_EQ(output, aliased);
}

} // namespace

namespace {

std::string DigestHex(const std::string& message)
{
    const Md5Digest digest = md5_digest(message);
    std::string hex;
    for (std::uint8_t byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(byte));
        hex += pair;
    }
    return hex;
}

} // namespace

TEST(Md5DigestTest, AgreesWithTheReferenceSuiteAcrossTheBlockBoundaries)
{
    struct Case
    {
        std::string message;
        const char* hex;
    };
    std::string eightTimes;
    for (int i = 0; i < 8; ++i)
        eightTimes += "1234567890";
    // Lengths 55 and 56 lie on either side of the point where padding needs another block; 63, 64
    // and 65 surround a full block. The 80-digit text spans two blocks.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {eightTimes, "57edf4a22be3c955ac49da2e2107b67a"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigestHex(c.message), c.hex) << c.message.size() << " bytes";
        EXPECT_EQ(md5_digest(c.message).size(), 16u);
    }
}
