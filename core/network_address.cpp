/*
 * Converts IPv4 addresses between text, host-order numbers and socket structures. Two kinds of
 * parsing sit side by side: ParseDottedAddress and IsValidIPv4Address use SplitAtDots and
 * PlainDecimal, which put up with odd text, while the socket and in_addr functions rely on
 * inet_pton, which accepts only four plain decimal parts. The host-order functions wrap the
 * network-order ones with htonl or ntohl.
 */
#include "core/network_address.h"

#include <arpa/inet.h>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

// Leading blanks, an optional sign, then digits up to the first other character;
// 0 without digits, saturating at the int range.
int PlainDecimal(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        // Capping at each digit keeps the next multiplication from overflowing. The cap lies one
        // above INT_MAX so that a negative text can still reach INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

std::vector<std::string> SplitAtDots(const std::string& text)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        // Without a further dot the count is huge and substr stops at the end of the text; a
        // trailing dot yields an empty last part.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

} // namespace

int ParseDottedAddress(DWORD& address, const char* text)
{
    const auto parts = SplitAtDots(text ? text : "");
    address = 0;
    // Missing parts stay 0 and parts after the fourth are ignored: "10.1" gives 0x0A010000, and
    // "300.-5.7" gives 0xFF000700.
    for (std::size_t i = 0; i < 4 && i < parts.size(); ++i) {
        int value = PlainDecimal(parts[i].c_str());
        value = value < 0 ? 0 : (value > 255 ? 255 : value);
        address |= static_cast<DWORD>(value) << (24 - 8 * i);
    }
    return 1;
}

int FormatDottedAddress(CString& text, DWORD address)
{
    text.Format("%d.%d.%d.%d", int(address >> 24), int((address >> 16) & 0xFF), int((address >> 8) & 0xFF),
                int(address & 0xFF));
    return 1;
}

bool IsSameSubnet(DWORD first, DWORD second, DWORD mask)
{
    // A mask of 0 makes any two addresses match.
    return (first & mask) == (second & mask);
}

bool IsSameSubnet(const char* first, const char* second, const char* mask)
{
    DWORD a = 0, b = 0, m = 0;
    ParseDottedAddress(a, first);
    ParseDottedAddress(b, second);
    ParseDottedAddress(m, mask);
    return IsSameSubnet(a, b, m);
}

bool IsValidIPv4Address(const char* text)
{
    const auto parts = SplitAtDots(text ? text : "");
    if (parts.size() != 4)
        return false;
    for (const auto& part : parts) {
        // The cast turns a negative number into a huge one, -1 into 4294967295, so one comparison
        // rejects both ends.
        if (static_cast<unsigned>(PlainDecimal(part.c_str())) > 255)
            return false;
    }
    return true;
}

bool TextToSocketAddress(const char* text, sockaddr_in& address)
{
    if (text == nullptr)
        return false;
    std::string host = text;
    unsigned port = 0;
    if (const auto colon = host.find(':'); colon != std::string::npos) {
        const std::string portText = host.substr(colon + 1);
        char* end = nullptr;
        const unsigned long value = std::strtoul(portText.c_str(), &end, 10);
        // strtoul would take leading blanks and a sign, so the first character must be a digit; a
        // colon with no port after it is refused too.
        if (portText.empty() || *end != '\0' || !std::isdigit(static_cast<unsigned char>(portText[0])) || value > 65535)
            return false;
        port = static_cast<unsigned>(value);
        host.erase(colon);
    }
    // Built aside, so the caller's address stays unchanged when the host part fails to parse.
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &result.sin_addr) != 1)
        return false;
    address = result;
    return true;
}

bool SocketAddressToText(const sockaddr_in& address, CString& text)
{
    if (address.sin_family != AF_INET)
        return false;
    std::string host;
    if (!AddressToText(address.sin_addr, host))
        return false;
    // Port 0 is left out of the text. Zero reads the same in either byte order, so the test needs
    // no ntohs.
    if (address.sin_port != 0)
        host += ":" + std::to_string(ntohs(address.sin_port));
    text = host;
    return true;
}

bool AddressToText(const in_addr& address, std::string& text)
{
    char buffer[22] = {};
    if (inet_ntop(AF_INET, &address, buffer, sizeof buffer) == nullptr) {
        text.clear();
        return false;
    }
    text = buffer;
    return true;
}

bool TextToAddress(const std::string& text, in_addr& address)
{
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool HostOrderAddressToText(DWORD address, std::string& text)
{
    in_addr network{};
    network.s_addr = htonl(address);
    return AddressToText(network, text);
}

bool TextToHostOrderAddress(const std::string& text, DWORD& address)
{
    in_addr network{};
    if (!TextToAddress(text, network)) {
        address = 0;
        return false;
    }
    address = ntohl(network.s_addr);
    return true;
}
