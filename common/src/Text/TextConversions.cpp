/*
 * Converts text between encodings, and numbers, colours and bytes to and from text, through
 * stateless functions built on a few shared helpers. Numbers go through std::to_chars and the
 * C-locale scanners, UTF-8 through the utf8 library, and code pages through the Platform
 * functions. Malformed text is answered with an empty string, a default, a null pointer or what
 * was read so far, depending on the function, so a caller often cannot tell failure from a genuine
 * empty or zero result. Only the two conversions between UTF-8 and wide text report their
 * failures. The user code page conversions and ConvertToUTF8 stop at the first NUL, while the UTF
 * conversions take the whole string.
 */
#include "Text/TextConversions.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>

#include <utf8.h>

#include "Text/CLocaleNumbers.h"
#include "Platform/CodePage.h"
#include "Platform/DebugOutput.h"
#include "Platform/FileAccess.h"
#include "Platform/FileReplace.h"

namespace {

constexpr const char* kUtf16ReportFile = "error_string_log.txt";
// Limits a report to 192 characters of hex, three for each byte.
constexpr size_t kReportedInputBytes = 64;
constexpr char kUpperHexDigits[] = "0123456789ABCDEF";
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool IsHighSurrogate(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point at text[index]: a high surrogate followed by a low surrogate
// stand together for one code point (index moves past both), any other unit
// stands for itself (index moves past it).
template <typename Unit>
uint32_t NextCodePoint(const std::basic_string<Unit>& text, size_t& index)
{
    // The caller must ensure index < text.size(). Every call moves index on by at least one, which
    // is what ends the callers' loops.
    uint32_t unit = static_cast<uint32_t>(text[index++]);
    if (IsHighSurrogate(unit) && index < text.size()) {
        uint32_t next = static_cast<uint32_t>(text[index]);
        if (IsLowSurrogate(next)) {
            ++index;
            // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            return 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
        }
    }
    // A lone surrogate comes back unchanged. FromUtf16 keeps it, while utf8::append rejects it
    // with an exception.
    return unit;
}

// Appends the line to the report file in the current folder, else to standard error.
void ReportWideToUtf8Failure(const std::string& line)
{
    // O_APPEND puts each write at the current end of the file, so several writers do not overwrite
    // one another.
    int file = Platform::OpenRegularFile(kUtf16ReportFile, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (file < 0) {
        std::string text = line + "\n";
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        return;
    }
    // One write per line, so that concurrent reports do not interleave.
    const std::string text = line + "\r\n";
    Platform::WriteEveryByte(file, text.data(), text.size());
    close(file);
}

void ReportUtf8ToWideFailure(const char* error, const std::string& input)
{
    // Checked first, so that no report is built when debug output is off.
    if (Platform::DebugOutputLevel() <= 0)
        return;
    std::string report = "StringUTF8ToWstring exception: ";
    report += error;
    report += " | input: ";
    size_t shown = std::min(input.size(), kReportedInputBytes);
    for (size_t i = 0; i < shown; ++i) {
        // Without the unsigned cast, a byte from 0x80 up could be negative and index outside the
        // digit table.
        auto byte = static_cast<unsigned char>(input[i]);
        report += kUpperHexDigits[byte >> 4];
        report += kUpperHexDigits[byte & 0x0F];
        report += ' ';
    }
    if (input.size() > kReportedInputBytes)
        report += "...";
    report += '\n';
    Platform::DebugOutput(report);
}

// Text up to its first NUL.
template <typename Unit>
std::basic_string_view<Unit> UpToNul(const std::basic_string<Unit>& text)
{
    // The view borrows the storage of text, so it must not outlive that string.
    std::basic_string_view<Unit> view(text);
    // Without a NUL, find returns npos, the largest size_t, and min keeps the full length.
    return view.substr(0, std::min(view.size(), view.find(Unit(0))));
}

void AppendAscii(std::wstring& to, std::string_view ascii)
{
    // Each char widens to one wchar_t without decoding, which is right only for ASCII such as
    // printed numbers.
    to.append(ascii.begin(), ascii.end());
}

// Printed number in the C locale, whatever the process locale is.
template <typename Value, typename... Format>
std::string PrintNumber(Value value, Format... format)
{
    // The longest output here is a double with 15 significant digits, such as
    // -1.23456789012345e-308 with 22 characters, so the buffer cannot run out and result.ec needs
    // no check.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, format...);
    return std::string(buffer, result.ptr);
}

// Out of range for the text-to-number conversions: a value that overflows or
// underflows to zero. A tiny value that lost precision is still taken.
bool OverflowsOrVanishes(const CDoubleScan& scan)
{
    // The flag alone would also refuse tiny nonzero values, and the value alone would refuse a
    // plainly written 0, so both are tested.
    return scan.outOfRange && (scan.value == 0.0 || std::isinf(scan.value));
}

// The scanned integer; the default where nothing was read or it is out of range.
long long IntegerOrDefault(const CIntegerScan& scan, long long defaultValue)
{
    // Consumed is compared with 0 and not with the text length, so a number followed by other text
    // is accepted.
    return scan.consumed == 0 || scan.outOfRange ? defaultValue : scan.value;
}

// Reads a pointer as FromPointer writes it: hexadecimal digits after leading white space.
template <typename Unit>
void* ParsePointer(const std::basic_string<Unit>& text)
{
    size_t index = 0;
    while (index < text.size() && IsCSpace(text[index]))
        ++index;
    uintptr_t value = 0;
    size_t digits = 0;
    // Reading stops at the first unit that is not a hexadecimal digit, and the rest of the text is
    // ignored.
    for (; index < text.size() && DigitValue(text[index]) < 16; ++index, ++digits) {
        // Tested before the shift, which would push the top four bits out. With 64-bit pointers a
        // seventeenth significant digit gives null, while leading zeros do no harm.
        if (value > (UINTPTR_MAX >> 4))
            return nullptr;
        value = (value << 4) | static_cast<uintptr_t>(DigitValue(text[index]));
    }
    // Null stands for no digits, for overflow and for a written zero alike.
    return digits == 0 ? nullptr : reinterpret_cast<void*>(value);
}

// A colour component: truncated toward zero, kept inside the range of int.
int ToComponent(double value)
{
    // NaN would fail both comparisons below and reach the cast, which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits come before the cast because casting a double outside the range of int is
    // undefined. So 2.9 gives 2, -2.9 gives -2 and 1e12 gives INT_MAX.
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(value);
}

int Base64Value(char c)
{
    // NUL is excluded because strchr would find the terminator of the alphabet and yield 64, which
    // is no valid digit.
    const char* found = c != '\0' ? std::strchr(kBase64Alphabet, c) : nullptr;
    return found != nullptr ? static_cast<int>(found - kBase64Alphabet) : -1;
}

std::string EncodeBase64(const unsigned char* data, size_t length)
{
    std::string text;
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3) {
        size_t left = length - i;
        // Up to three bytes fill a 24-bit group from the top, and missing ones stay zero. The
        // single byte 0x01 gives 0x010000, whose first two six-bit digits are 0 and 16, hence
        // "AQ==".
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (left > 2)
            group |= data[i + 2];
        text += kBase64Alphabet[(group >> 18) & 0x3F];
        text += kBase64Alphabet[(group >> 12) & 0x3F];
        text += left > 1 ? kBase64Alphabet[(group >> 6) & 0x3F] : '=';
        text += left > 2 ? kBase64Alphabet[group & 0x3F] : '=';
    }
    return text;
}

} // namespace

// ---- Encodings ---------------------------------------------------------------

std::string CTextConversions::WstringToStringUTF8(const std::wstring& text)
{
    std::string result;
    result.reserve(text.size());
    try {
        auto out = std::back_inserter(result);
        // The loop has no increment of its own, since NextCodePoint advances index by one or two
        // units.
        for (size_t index = 0; index < text.size();)
            out = utf8::append(NextCodePoint(text, index), out);
    } catch (const utf8::exception& error) {
        // One bad unit, such as a lone surrogate, discards the whole conversion; the part already
        // built is not returned.
        ReportWideToUtf8Failure(std::string("WstringToStringUTF8 exception: ") + error.what());
        return {};
    }
    return result;
}

std::wstring CTextConversions::StringUTF8ToWstring(const std::string& text)
{
    std::wstring result;
    result.reserve(text.size());
    try {
        // This checked conversion throws at the first invalid sequence. The partial result is then
        // dropped and the whole input is decoded again from its start below.
        utf8::utf8to32(text.begin(), text.end(), std::back_inserter(result));
        return result;
    } catch (const utf8::exception& error) {
        ReportUtf8ToWideFailure(error.what(), text);
    }
    // Not UTF-8: the text is taken as written in the ANSI code page.
    return Platform::CodePageToWide(text, Platform::AnsiCodePage()).value_or(std::wstring());
}

std::string CTextConversions::WstringToStringUserCP(const std::wstring& text)
{
    // A failed conversion gives an empty string, just as empty input does.
    return Platform::WideToCodePage(UpToNul(text), Platform::AnsiCodePage()).value_or(std::string());
}

std::wstring CTextConversions::StringUserCPToWstring(const std::string& text)
{
    return Platform::CodePageToWide(UpToNul(text), Platform::AnsiCodePage()).value_or(std::wstring());
}

std::string CTextConversions::ConvertToUTF8(const std::string& text, const char* codePageName)
{
    std::string_view bytes = UpToNul(text);
    // A string_view must not be built from a null pointer, so a missing name counts as empty.
    std::string_view name = codePageName != nullptr ? codePageName : "";
    int codePage = 0;
    // The marker may stand anywhere in the name, and what follows it selects the code page:
    // "EE8MSWIN1250" gives 1250. An ISO name other than 8859P2, or a name with neither marker,
    // leaves codePage at 0.
    if (size_t iso = name.find("ISO"); iso != std::string_view::npos) {
        if (name.substr(iso + 3) == "8859P2") {
            // If decoding fails, the input bytes up to the first NUL are returned unconverted, as
            // in the general case below.
            auto wide = Platform::CodePageToWide(bytes, "ISO-8859-2");
            return wide ? WstringToStringUTF8(*wide) : std::string(bytes);
        }
    } else if (size_t mswin = name.find("MSWIN"); mswin != std::string_view::npos) {
        codePage = std::atoi(std::string(name.substr(mswin + 5)).c_str());
    }
    if (bytes.empty())
        return {};
    auto wide = Platform::CodePageToWide(bytes, Platform::CodePageName(codePage));
    if (!wide)
        return std::string(bytes);
    // A decoded code page holds no lone surrogates, so this cannot fail.
    return WstringToStringUTF8(*wide);
}

std::u16string CTextConversions::ToUtf16(const std::wstring& text)
{
    std::u16string result;
    result.reserve(text.size());
    for (wchar_t unit : text) {
        // The unsigned cast turns a negative unit into a value above kMaxCodePoint, so one
        // comparison catches both cases.
        auto codePoint = static_cast<uint32_t>(unit);
        if (codePoint > kMaxCodePoint)
            codePoint = kReplacementCharacter;
        // Surrogates already present as separate units also take this branch and are copied as
        // they are.
        if (codePoint < 0x10000) {
            result.push_back(static_cast<char16_t>(codePoint));
        } else {
            // The remaining 20 bits split into two halves of ten: 0x10FFFF becomes 0xFFFFF, then
            // 0xDBFF and 0xDFFF.
            codePoint -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        }
    }
    return result;
}

std::wstring CTextConversions::FromUtf16(const std::u16string& text)
{
    // Text that held a surrogate pair as two wide units comes back from ToUtf16 and FromUtf16 one
    // unit shorter, as the pair is joined here.
    std::wstring result;
    result.reserve(text.size());
    for (size_t index = 0; index < text.size();)
        result.push_back(static_cast<wchar_t>(NextCodePoint(text, index)));
    return result;
}

// ---- Numbers to text ---------------------------------------------------------

std::string CTextConversions::FromInt(int value)
{
    return PrintNumber(value);
}

std::string& CTextConversions::FromInt(int value, std::string& appendTo)
{
    return appendTo += PrintNumber(value);
}

std::wstring& CTextConversions::FromInt(int value, std::wstring& appendTo)
{
    AppendAscii(appendTo, PrintNumber(value));
    return appendTo;
}

std::string CTextConversions::FromUInt(unsigned int value)
{
    return PrintNumber(value);
}

std::string CTextConversions::FromDouble(double value)
{
    // Six significant digits, fewer than the appending overloads keep: 1234567 prints as
    // "1.23457e+06" here but as "1234567" there.
    return PrintNumber(value, std::chars_format::general, 6);
}

std::string& CTextConversions::FromDouble(double value, std::string& appendTo)
{
    return appendTo += PrintNumber(value, std::chars_format::general, 15);
}

std::wstring& CTextConversions::FromDouble(double value, std::wstring& appendTo)
{
    AppendAscii(appendTo, PrintNumber(value, std::chars_format::general, 15));
    return appendTo;
}

std::string CTextConversions::FromPointer(const void* pointer)
{
    auto value = reinterpret_cast<uintptr_t>(pointer);
    // The width is fixed, 16 digits for a 64-bit pointer, and small addresses keep leading zeros.
    // ToPointer reads this form back.
    std::string text(sizeof(uintptr_t) * 2, '0');
    // Fills from the last digit backwards. The test comes before the decrement, so the unsigned
    // index reaches 0 without wrapping inside the body.
    for (size_t i = text.size(); i-- > 0; value >>= 4)
        text[i] = kUpperHexDigits[value & 0x0F];
    return text;
}

// ---- Text to numbers ---------------------------------------------------------

double CTextConversions::ToDouble(const char* text, bool commaAsPoint, double defaultValue)
{
    if (text == nullptr || *text == '\0')
        return defaultValue;
    std::string number(text);
    // Commas change only when the text has no point: "1,5" becomes "1.5", but "1,234.5" stays as
    // it is and is then refused as not fully read.
    if (commaAsPoint && number.find('.') == std::string::npos)
        for (char& c : number)
            if (c == ',')
                c = '.';
    const CDoubleScan scan = ScanCDouble(number);
    // The whole text must be a number; an unread rest, as in "1.5kg", gives the default.
    if (scan.consumed == 0 || scan.consumed != number.size() || OverflowsOrVanishes(scan))
        return defaultValue;
    return scan.value;
}

double CTextConversions::ToDouble(const wchar_t* text, bool commaAsPoint, double defaultValue)
{
    // Must come first, because the call below builds a std::wstring from the pointer. Text that
    // cannot be converted becomes empty there and so also ends in the default.
    if (text == nullptr)
        return defaultValue;
    return ToDouble(WstringToStringUTF8(text).c_str(), commaAsPoint, defaultValue);
}

long long CTextConversions::ToLongLong(const char* text, int base, long long defaultValue)
{
    if (text == nullptr)
        return defaultValue;
    return IntegerOrDefault(ScanCInteger(std::string_view(text), base), defaultValue);
}

long long CTextConversions::ToLongLong(const std::wstring& text, int base, long long defaultValue)
{
    // Cutting at the first NUL makes this overload end where the char overload does.
    return IntegerOrDefault(ScanCInteger(UpToNul(text), base), defaultValue);
}

void* CTextConversions::ToPointer(const std::string& text)
{
    return ParsePointer(text);
}

void* CTextConversions::ToPointer(const std::wstring& text)
{
    return ParsePointer(text);
}

StructRGB CTextConversions::ToRGB(const char* text)
{
    StructRGB rgb;
    if (text == nullptr)
        return rgb;
    auto component = [](const char* begin, const char* end) {
        return ToComponent(ToDouble(std::string(begin, end).c_str(), false, 0));
    };
    // Red and green end at a comma; blue is the third piece or the rest of the text.
    int* leading[] = {&rgb.red, &rgb.green};
    size_t pieces = 0;
    const char* start = text;
    const char* cursor = text;
    // On leaving the loop, cursor marks the end of the blue piece: the third comma or the end of
    // the text.
    for (; *cursor != '\0'; ++cursor) {
        if (*cursor != ',')
            continue;
        // In "10,20,30,40" the third comma stops the scan, so blue is 30 and the 40 is ignored.
        if (pieces == 2)
            break;
        *leading[pieces++] = component(start, cursor);
        start = cursor + 1;
    }
    // Blue always takes the last piece scanned, even when there are fewer than three: "10,20"
    // gives red 10, green 0 and blue 20.
    rgb.blue = component(start, cursor);
    return rgb;
}

bool CTextConversions::IsIntegerNumber(const char* text)
{
    if (text == nullptr || *text == '\0')
        return false;
    const char* cursor = text;
    if (*cursor == '+' || *cursor == '-')
        ++cursor;
    // Only the characters are checked, not the size, so a number too large for ToLongLong still
    // passes.
    for (; *cursor != '\0'; ++cursor)
        if (*cursor < '0' || *cursor > '9')
            return false;
    return true;
}

bool CTextConversions::IsRealNumber(const char* text)
{
    if (text == nullptr || *text == '\0')
        return false;
    const CDoubleScan scan = ScanCDouble(text);
    return scan.consumed > 0 && !OverflowsOrVanishes(scan);
}

// ---- Hex text and bytes ------------------------------------------------------

int CTextConversions::ValFromSingleHexNumber(int character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character >= 'a' && character <= 'f')
        return character - 'a' + 10;
    if (character >= 'A' && character <= 'F')
        return character - 'A' + 10;
    return -1;
}

char CTextConversions::HexFromSingleNumber(int value)
{
    // Outside 0 to 15 the result is a NUL character, which a caller should test before appending
    // it to text.
    return value >= 0 && value < 16 ? kUpperHexDigits[value] : '\0';
}

std::string CTextConversions::StringToHex(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        text += kUpperHexDigits[byte >> 4];
        text += kUpperHexDigits[byte & 0x0F];
    }
    return text;
}

std::string CTextConversions::StringToBytes(const std::string& hexText)
{
    std::string bytes;
    bytes.reserve(hexText.size() / 2 + 1);
    // An odd last digit pairs with the terminating NUL, which is no hex digit.
    for (size_t i = 0; i < hexText.size(); i += 2) {
        // An invalid digit is -1, all bits set once unsigned, so it fills its part of the byte
        // with ones: "G4" gives 0xF4 and "4G" gives 0xFF.
        auto high = static_cast<unsigned>(ValFromSingleHexNumber(static_cast<unsigned char>(hexText[i])));
        auto low = static_cast<unsigned>(ValFromSingleHexNumber(static_cast<unsigned char>(hexText.c_str()[i + 1])));
        bytes += static_cast<char>(((high << 4) | low) & 0xFF);
    }
    return bytes;
}

// The lowest byte comes first and higher bytes are cut off: 0x1234 gives "3412" for two bytes and
// "34" for one. A count of zero or less gives an empty text.
std::string CTextConversions::SerializeValueLittleEndian(unsigned long long value, int byteCount)
{
    std::string text;
    for (int i = 0; i < byteCount; ++i) {
        // Bytes beyond the value's eight are zero.
        unsigned byte = i < 8 ? static_cast<unsigned>((value >> (8 * i)) & 0xFF) : 0;
        text += kUpperHexDigits[byte >> 4];
        text += kUpperHexDigits[byte & 0x0F];
    }
    return text;
}

// ---- Fixed byte order --------------------------------------------------------

unsigned short CTextConversions::GetLittleEndian16(const unsigned char* bytes)
{
    if (bytes == nullptr)
        return 0;
    // The bytes 0x34 0x12 give 0x1234. The buffer must hold two bytes, as only null is checked.
    return static_cast<unsigned short>(bytes[0] | (bytes[1] << 8));
}

unsigned int CTextConversions::GetLittleEndian32(const unsigned char* bytes)
{
    if (bytes == nullptr)
        return 0;
    unsigned int value = 0;
    // Starts at the most significant byte, which the later shifts move to the top. Reading byte by
    // byte works at any alignment and in any host byte order.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

unsigned long long CTextConversions::GetLittleEndian64(const unsigned char* bytes)
{
    if (bytes == nullptr)
        return 0;
    unsigned long long value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

unsigned int CTextConversions::GetBigEndian32(const unsigned char* bytes)
{
    if (bytes == nullptr)
        return 0;
    unsigned int value = 0;
    // Here the first byte is the most significant, so the index runs upward.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void CTextConversions::PutLittleEndian16(unsigned char* bytes, unsigned short value)
{
    if (bytes == nullptr)
        return;
    bytes[0] = static_cast<unsigned char>(value);
    bytes[1] = static_cast<unsigned char>(value >> 8);
}

void CTextConversions::PutLittleEndian32(unsigned char* bytes, unsigned int value)
{
    if (bytes == nullptr)
        return;
    // The cast keeps the low eight bits of each shifted value, so byte i receives bits 8 * i to 8
    // * i + 7.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void CTextConversions::PutLittleEndian64(unsigned char* bytes, unsigned long long value)
{
    if (bytes == nullptr)
        return;
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

void CTextConversions::PutBigEndian32(unsigned char* bytes, unsigned int value)
{
    if (bytes == nullptr)
        return;
    // The shift falls from 24 to 0, so 0x11223344 is stored as 11 22 33 44.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (3 - i)));
}

void CTextConversions::PutBigEndian64(unsigned char* bytes, unsigned long long value)
{
    if (bytes == nullptr)
        return;
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (8 * (7 - i)));
}

// ---- Base64 ------------------------------------------------------------------

std::string CTextConversions::Base64Encode(const unsigned char* data, unsigned int length)
{
    // With length 0 the data pointer is never read.
    return EncodeBase64(data, length);
}

std::string CTextConversions::Base64Encode(const std::string& bytes)
{
    // The size comes from the string, so NUL bytes inside it are encoded too.
    return EncodeBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string CTextConversions::Base64Decode(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    uint32_t group = 0;
    int count = 0;
    // Decoding ends at '=' or at the first character outside the alphabet.
    for (char c : text) {
        // A line break or blank is outside the alphabet as well, so it ends the decoding and the
        // bytes found so far are returned.
        int value = Base64Value(c);
        if (value < 0)
            break;
        group = (group << 6) | static_cast<uint32_t>(value);
        // Four digits make 24 bits, or three bytes; the casts to char keep the low eight bits of
        // each shift.
        if (++count == 4) {
            bytes += static_cast<char>(group >> 16);
            bytes += static_cast<char>(group >> 8);
            bytes += static_cast<char>(group);
            group = 0;
            count = 0;
        }
    }
    // A final group of 2 or 3 characters holds 1 or 2 bytes.
    if (count >= 2) {
        // Moves the digits to where a full group would have them: "AQ" gives 16, shifted by 12 to
        // 0x10000, whose top byte is 0x01. A single leftover digit has only six bits and is
        // dropped.
        group <<= 6 * (4 - count);
        bytes += static_cast<char>(group >> 16);
        if (count == 3)
            bytes += static_cast<char>(group >> 8);
    }
    return bytes;
}
