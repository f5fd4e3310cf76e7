#pragma once
// IPv4 address numbers and texts. Numbers are host order with the first
// dotted part in the highest byte.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <netinet/in.h>
#include <string>

// Up to four "."-separated parts, each clamped to 0..255; always 1.
int ParseDottedAddress(DWORD& address, const char* text);
// "%d.%d.%d.%d" from the highest byte down; always 1.
int FormatDottedAddress(CString& text, DWORD address);

bool IsSameSubnet(DWORD first, DWORD second, DWORD mask);
bool IsSameSubnet(const char* first, const char* second, const char* mask);

// Four parts, each at most 255; "10.1.2." and "a.b.c.d" have that shape.
bool IsValidIPv4Address(const char* text);

// Socket addresses as text, "a.b.c.d" or "a.b.c.d:port".
bool TextToSocketAddress(const char* text, sockaddr_in& address);
bool SocketAddressToText(const sockaddr_in& address, CString& text);

// Address in network order; the output text is emptied on failure.
bool AddressToText(const in_addr& address, std::string& text);
bool TextToAddress(const std::string& text, in_addr& address);
// Address in host order; a failed parse stores 0.
bool HostOrderAddressToText(DWORD address, std::string& text);
bool TextToHostOrderAddress(const std::string& text, DWORD& address);
