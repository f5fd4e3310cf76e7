/*
 * Covers the conversions between dotted IPv4 text, host-order numbers and socket structures, and
 * the checks on them. Two levels of strictness matter: ParseDottedAddress accepts any of the
 * sample texts and repairs them, while the TextTo functions refuse malformed ones. Host-order
 * values have the first part in the highest byte; in_addr and sockaddr_in hold network order,
 * hence the ntohl and htonl calls.
 */
#include "core/network_address.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

TEST(NetworkAddress, ParseDottedAddressClampsAndFillsMissingParts)
{
    // Parts are clamped to 0..255, text without a number counts as 0, missing parts are 0 and a
    // fifth is ignored. "-5.x.7" gives 0, 0, 7, 0, which is 0x00000700.
    const struct {
        const char* text;
        DWORD expected;
    } cases[] = {
        {"300.2", 0xFF020000u},      {"192.168.1.10", 0xC0A8010Au}, {"1.2.3.4.5", 0x01020304u},
        {"-5.x.7", 0x00000700u},     {" 10 .1", 0x0A010000u},        {"", 0u},
        {"99999999999.1", 0xFF010000u}, {"1..2", 0x01000200u},
    };
    for (const auto& c : cases) {
        // Preset to a value no case expects, so a result that was never written, for example for
        // "", would show.
        DWORD address = 0xDEADBEEF;
        EXPECT_EQ(ParseDottedAddress(address, c.text), 1);
        EXPECT_EQ(address, c.expected) << c.text;
    }
}

TEST(NetworkAddress, FormatDottedAddressHighestByteFirst)
{
    CString text;
    EXPECT_EQ(FormatDottedAddress(text, 0xFF020000u), 1);
    EXPECT_EQ(text, "255.2.0.0");
    FormatDottedAddress(text, 0xC0A8010Au);
    EXPECT_EQ(text, "192.168.1.10");
}

TEST(NetworkAddress, IsValidIPv4AddressChecksShapeOnly)
{
    // Three dots are required, but parts may be empty or letters. 4294967296 is 2 to the power 32
    // and would wrap to 0 in 32 bits; it must still be refused as too large.
    const std::pair<const char*, bool> cases[] = {
        {"10.1.2.3", true},   {"10.1.2.", true},    {"a.b.c.d", true},    {"255.255.255.255", true},
        {"256.1.1.1", false}, {"-1.0.0.0", false},  {"1.2.3", false},     {"1.2.3.4.5", false},
        {"", false},          {"...", true},        {"1.2.3.4294967296", false},
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidIPv4Address(text), valid) << text;
    EXPECT_FALSE(IsValidIPv4Address(nullptr));
}

TEST(NetworkAddress, IsSameSubnetAsNumbersAndTexts)
{
    EXPECT_TRUE(IsSameSubnet("192.168.1.10", "192.168.1.200", "255.255.255.0"));
    // The last mask byte 128 splits the range in halves: 10 gives 0 and 200 gives 128, so they
    // differ, while 100 below gives 0 again.
    EXPECT_FALSE(IsSameSubnet("192.168.1.10", "192.168.1.200", "255.255.255.128"));
    EXPECT_TRUE(IsSameSubnet("192.168.1.10", "192.168.1.100", "255.255.255.128"));
    EXPECT_TRUE(IsSameSubnet(0x0A000001u, 0x0AFFFFFFu, 0xFF000000u));
    EXPECT_FALSE(IsSameSubnet(0x0A000001u, 0x0B000001u, 0xFF000000u));
}

TEST(NetworkAddress, TextConversionsRoundTrip)
{
    std::string text = "stale";
    DWORD host = 0;
    EXPECT_TRUE(TextToHostOrderAddress("10.20.30.40", host));
    EXPECT_EQ(host, 0x0A141E28u);
    EXPECT_TRUE(HostOrderAddressToText(host, text));
    EXPECT_EQ(text, "10.20.30.40");

    EXPECT_FALSE(TextToHostOrderAddress("10.20.30", host));
    // A failed conversion clears the number instead of leaving the earlier address in it.
    EXPECT_EQ(host, 0u);

    in_addr network{};
    EXPECT_TRUE(TextToAddress("127.0.0.1", network));
    EXPECT_EQ(network.s_addr, htonl(0x7F000001u));
    EXPECT_TRUE(AddressToText(network, text));
    EXPECT_EQ(text, "127.0.0.1");
    // No clamping here, unlike ParseDottedAddress, which turns 300 into 255.
    EXPECT_FALSE(TextToAddress("300.0.0.1", network));
}

TEST(NetworkAddress, SocketAddressTextWithAndWithoutPort)
{
    sockaddr_in address{};
    ASSERT_TRUE(TextToSocketAddress("192.168.7.9:2010", address));
    EXPECT_EQ(ntohs(address.sin_port), 2010);
    EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0xC0A80709u);
    CString text;
    ASSERT_TRUE(SocketAddressToText(address, text));
    EXPECT_EQ(text, "192.168.7.9:2010");

    // The structure still holds port 2010 from above, so the text without a port shows that
    // parsing resets it.
    ASSERT_TRUE(TextToSocketAddress("10.0.0.1", address));
    ASSERT_TRUE(SocketAddressToText(address, text));
    EXPECT_EQ(text, "10.0.0.1");

    // A colon demands a complete port from the valid range: 70000 is above 65535, and "2x" has a
    // character left over.
    for (const char* bad : {"10.0.0.1:", "10.0.0.1:70000", "10.0.0.1:-1", "host:1", "", "10.0.0.1:2x"})
        EXPECT_FALSE(TextToSocketAddress(bad, address)) << bad;
}

} // namespace
