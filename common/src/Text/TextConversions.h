#pragma once
// Conversions between UTF-8, wide text, the ANSI and named code pages, numbers,
// colours, hex text, Base64 and fixed byte order. Reached as CUtils::... (utils.h).
//
// Wide strings hold one code point per unit on this platform (wchar_t is 32 bits).
// Where a result must be the same as for UTF-16 text, the functions work on the
// UTF-16 form (ToUtf16 / FromUtf16).
#include <string>

#include "Library/DLLExport.h"

// A colour as three signed 32-bit integers; no range is enforced.
struct StructRGB {
    int red = 0;
    int green = 0;
    int blue = 0;
};

class DLLExport CTextConversions {
public:
    // Encodings. A wide string may also hold a high and a low surrogate as two
    // units (text that came from UTF-16): they stand for one code point.
    static std::string WstringToStringUTF8(const std::wstring& text);
    static std::wstring StringUTF8ToWstring(const std::string& text);
    static std::string WstringToStringUserCP(const std::wstring& text);
    static std::wstring StringUserCPToWstring(const std::string& text);
    static std::string ConvertToUTF8(const std::string& text, const char* codePageName);

    // Explicit UTF-16 form of wide text, for results defined on UTF-16 units
    // (hashes, lengths, bytes written to files or the wire). Lone surrogates pass
    // through as single units both ways; a surrogate pair becomes one code point;
    // a unit above U+10FFFF (or negative) becomes U+FFFD.
    static std::u16string ToUtf16(const std::wstring& text);
    static std::wstring FromUtf16(const std::u16string& text);

    // Numbers to text (C locale whatever the process locale is).
    static std::string FromInt(int value);
    static std::string& FromInt(int value, std::string& appendTo);
    static std::wstring& FromInt(int value, std::wstring& appendTo);
    static std::string FromUInt(unsigned int value);
    static std::string FromDouble(double value);
    static std::string& FromDouble(double value, std::string& appendTo);
    static std::wstring& FromDouble(double value, std::wstring& appendTo);
    static std::string FromPointer(const void* pointer);

    // Text to numbers (C locale); bad input gives the default.
    static double ToDouble(const char* text, bool commaAsPoint, double defaultValue);
    static double ToDouble(const wchar_t* text, bool commaAsPoint, double defaultValue);
    static long long ToLongLong(const char* text, int base, long long defaultValue);
    static long long ToLongLong(const std::wstring& text, int base, long long defaultValue);
    static void* ToPointer(const std::string& text);
    static void* ToPointer(const std::wstring& text);
    static StructRGB ToRGB(const char* text);
    static bool IsIntegerNumber(const char* text);
    static bool IsRealNumber(const char* text);

    // Hex text and bytes.
    static int ValFromSingleHexNumber(int character);
    static char HexFromSingleNumber(int value);
    static std::string StringToHex(const std::string& bytes);
    static std::string StringToBytes(const std::string& hexText);
    static std::string SerializeValueLittleEndian(unsigned long long value, int byteCount);

    // Fixed byte order; a null buffer reads as 0 and is not written.
    static unsigned short GetLittleEndian16(const unsigned char* bytes);
    static unsigned int GetLittleEndian32(const unsigned char* bytes);
    static unsigned long long GetLittleEndian64(const unsigned char* bytes);
    static unsigned int GetBigEndian32(const unsigned char* bytes);
    static void PutLittleEndian16(unsigned char* bytes, unsigned short value);
    static void PutLittleEndian32(unsigned char* bytes, unsigned int value);
    static void PutLittleEndian64(unsigned char* bytes, unsigned long long value);
    static void PutBigEndian32(unsigned char* bytes, unsigned int value);
    static void PutBigEndian64(unsigned char* bytes, unsigned long long value);

    // Base64 with the standard alphabet.
    static std::string Base64Encode(const unsigned char* data, unsigned int length);
    static std::string Base64Encode(const std::string& bytes);
    static std::string Base64Decode(const std::string& text);
};
