#pragma once
// Numbers, sizes and durations as display text, and back: system error texts,
// data sizes, durations, distances, bearings, numbers with a unit, trimmed
// decimals, hexadecimal and binary text, number tests, field-separator guess
// and the checksums of line-based instrument sentences (NMEA 0183 and others).
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <string>

// The system's message for a Windows error code (0: the thread's last error);
// "Unknown error" when there is none. strip removes a final "\r\n".
CString GetSystemErrorText(DWORD code, bool strip);
// The C library's text for an errno value (0: the thread's current errno);
// "Unknown error" when there is none. The texts end in no line break, so
// strip changes nothing. Never fails.
CString GetErrorText(DWORD code, bool strip);

// The program's string resource, empty when it has none. Programs register
// their string tables at start-up.
CString LoadStringResource(UINT id);
void RegisterStringResource(UINT id, const CString& text);

// "text (detail)", or text alone when detail is null.
CString FormatWithDetail(const char* text, const char* detail);
// First character of the user locale's decimal separator, "." when unknown.
char GetDecimalSeparator();

// Kilobytes: compact "1.5KB"/"MB"/"GB", or whole kilobytes rounded up in the
// system locale's digit groups ("1,234KB").
CString FormatDataSize(DWORD bytes, bool compact);
CString FormatDataSize(ULONGLONG bytes, bool compact);
// "%.1lf KB/MB/GB", or "%d bytes" below 1024.
CString FormatBytes(double bytes);
// "%.2f B/KB/MB"; exactly 1048576 bytes show as "1024.00 KB".
CString FormatByteSize(int bytes);
// end - start of two local times in one of the styles 1 to 4 (others: "hh:mm:ss").
// Throws Vyk::hresult_error (E_FAIL, E_INVALIDARG) for a time that cannot be converted.
CString FormatDuration(const SYSTEMTIME& start, const SYSTEMTIME& end, int style);

// Units of FormatDistanceNm.
enum eDistanceUnit { DU_NM = 0, DU_METRE = 1, DU_KM = 2, DU_AUTO = 3 };
// decimals -1: AutoDecimals of the nautical miles. An unknown unit gives "".
CString FormatDistanceNm(double nm, int decimals, int unit);
int AutoDecimals(double value);
// "value unit"; a "%" in the unit is plain text.
CString FormatWithUnit(double value, int decimals, const char* unit);
// The angle brought into [0, 360) with the degree sign.
CString FormatBearing(double degrees, int decimals);

// Hexadecimal text to a value without validation; ParseHex upper-cases first.
DWORD ParseHex(const char* text);
DWORD ParseHexUpper(const char* text);
CString ToBinaryText(DWORD value);
bool IsNumberText(const char* text);
bool IsIntegerText(const char* text);
// The first number in the text ("abc-12.5xyz" gives -12.5).
bool ParseFirstNumber(const char* text, double& value);

void TrimTrailingZeros(CString& text, int minDecimals);
CString FormatDoubleTrimmed(double value, int minDecimals);
CString FormatFloatTrimmed(float value, int minDecimals);
void ReformatDecimals(CString& text, int decimals);
// Hectometres, the sign and the metres beyond them: 12.345 km gives "123+45.00".
CString FormatHectometre(double km, int decimals);
// The most frequent character that is no digit, sign or decimal separator.
bool GuessSeparator(char& separator, const CString& text);

// Checksum kinds: 1 (or any other) XOR, 2 sum modulo 256, 3 CRC-16/KERMIT, 4 CRC-32 without final XOR.
CString ChecksumText(const char* text, int start, int kind);
void AppendChecksum(CString& text, int start, int kind);
// The UTF-8 form: the text is taken as ANSI and the result stored as UTF-8.
void AppendChecksum(std::string& text, int start, int kind);
bool VerifyNmeaChecksum(const char* text);
DWORD Crc32TableEntry(BYTE value);
