/*
 * Gives the Windows names fixed widths without needing the Windows headers. The word, byte and
 * colour helpers shift and mask values, so their results do not depend on the machine's byte
 * order. The structures hold plain integers laid out as on Windows, and the assertions at the end
 * stop the build when a size moves.
 */
#pragma once
// Basic Windows types, with the widths the suite's file and wire formats rely on.
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;     // 32-bit, as on Windows, whatever `long` is here
using ULONG = std::uint32_t;
using INT = int;
using UINT = unsigned int;
using BOOL = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using COLORREF = DWORD;
using HRESULT = std::int32_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;

// Narrow text is in the ANSI code page (see codepage.h); wide text is UTF-16.
using CHAR = char;
using TCHAR = char;
using WCHAR = char16_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using HANDLE = void*;

#ifndef _T
// Leaves the literal narrow, in step with TCHAR being char.
#define _T(x) x
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Not constexpr, because reinterpret_cast is not allowed in a constant expression. It is not null,
// so a null check does not catch it.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr unsigned MAX_PATH = 260;

// System error codes (GetLastError and registry results).
inline constexpr LONG ERROR_SUCCESS = 0;
// These are signed, while GetLastError yields an unsigned DWORD; comparing the two takes a cast.
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_PATH_NOT_FOUND = 3;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_NOT_SUPPORTED = 50;
inline constexpr LONG ERROR_FILE_EXISTS = 80;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_BUFFER_OVERFLOW = 111;
inline constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr LONG ERROR_ALREADY_EXISTS = 183;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_TIMEOUT = 1460;

// Wait results.
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
// In a wait on several handles, the index of the abandoned one is added to this base.
inline constexpr DWORD WAIT_ABANDONED_0 = WAIT_ABANDONED;
inline constexpr DWORD WAIT_TIMEOUT = 258;
// Same bits as INFINITE, but this one is a result and that one a timeout.
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// COM-style results.
inline constexpr HRESULT S_OK = 0;
// Not negative, so SUCCEEDED accepts it; compare with S_OK to tell the two apart.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
// The low word is a system error code: 0x57 is 87, ERROR_INVALID_PARAMETER.
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
// Only the sign bit decides, which is why the E_ values are cast from unsigned numbers with the
// top bit set.
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Masking keeps an oversized low part out of the high byte: MAKEWORD(0x134, 0x12) is 0x1234.
inline constexpr WORD MAKEWORD(unsigned lo, unsigned hi) { return static_cast<WORD>((lo & 0xFF) | ((hi & 0xFF) << 8)); }
inline constexpr LONG MAKELONG(unsigned lo, unsigned hi) { return static_cast<LONG>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
inline constexpr WORD LOWORD(DWORD_PTR value) { return static_cast<WORD>(value & 0xFFFF); }
// Takes a pointer-sized value so that a WPARAM fits; bits above the low 32 are ignored.
inline constexpr WORD HIWORD(DWORD_PTR value) { return static_cast<WORD>((value >> 16) & 0xFFFF); }
inline constexpr BYTE LOBYTE(DWORD_PTR value) { return static_cast<BYTE>(value & 0xFF); }
inline constexpr BYTE HIBYTE(DWORD_PTR value) { return static_cast<BYTE>((value >> 8) & 0xFF); }

// COLORREF is 0x00BBGGRR.
inline constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    // A component above 255 wraps instead of clamping: 256 becomes 0.
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
inline constexpr BYTE GetRValue(COLORREF rgb) { return static_cast<BYTE>(rgb & 0xFF); }
inline constexpr BYTE GetGValue(COLORREF rgb) { return static_cast<BYTE>((rgb >> 8) & 0xFF); }
inline constexpr BYTE GetBValue(COLORREF rgb) { return static_cast<BYTE>((rgb >> 16) & 0xFF); }

// Eight unsigned 16-bit fields; wDayOfWeek is 0 for Sunday.
struct SYSTEMTIME
{
    WORD wYear;
    // Counts from 1, whereas tm_mon counts from 0.
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// 100-nanosecond intervals since 1601-01-01 UTC, as two 32-bit halves.
struct FILETIME
{
    // The struct needs only 4-byte alignment, so join the halves by shifting, high << 32 | low,
    // rather than reading it through a ULONGLONG pointer.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// LowPart lines up with the low 32 bits of QuadPart on a little-endian machine only.
union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        // Carries the sign: a QuadPart of -1 has HighPart -1 and LowPart 0xFFFFFFFF.
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

struct RECT
{
    LONG left;
    LONG top;
    // By Windows convention right and bottom lie just outside, so the width is right - left.
    LONG right;
    LONG bottom;
};

struct WINDOWPLACEMENT
{
    UINT length;   // always sizeof(WINDOWPLACEMENT) when stored
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};

static_assert(sizeof(BYTE) == 1);
static_assert(sizeof(WORD) == 2);
static_assert(sizeof(DWORD) == 4);
static_assert(sizeof(LONG) == 4);
static_assert(sizeof(UINT) == 4);
static_assert(sizeof(BOOL) == 4);
static_assert(sizeof(COLORREF) == 4);
static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(ULARGE_INTEGER) == 8);
static_assert(sizeof(LARGE_INTEGER) == 8);
static_assert(sizeof(POINT) == 8);
static_assert(sizeof(SIZE) == 8);
static_assert(sizeof(RECT) == 16);
// 12 bytes of UINT, 16 of points and 16 of rectangle: no padding, so the structure can be stored
// as raw bytes.
static_assert(sizeof(WINDOWPLACEMENT) == 44);
