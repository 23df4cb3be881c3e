// Feeds arbitrary bytes through the text conversions: UTF-8 to wide text and
// back, the same bytes as code-page text, and the number, Base64 and hex readers.
// Properties that must hold for every input abort the run when broken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <utf8.h>

#include "Library/utils.h"
#include "Platform/CodePage.h"
#include "Platform/DebugOutput.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsUtf8(const std::string& text)
{
    return utf8::is_valid(text.begin(), text.end());
}

void Prepare()
{
    // The debugger report is built for every invalid input but goes nowhere; the
    // ANSI code page is fixed so that the fallback is a single-byte one.
    Platform::SetDebugOutputCapture([](const std::string&) {});
    Platform::SetDebugOutputLevel(1);
    Platform::SetAnsiCodePage("WINDOWS-1250");
}

void Encodings(const std::string& input)
{
    const std::wstring wide = CUtils::StringUTF8ToWstring(input);
    if (IsUtf8(input))
        Check(CUtils::WstringToStringUTF8(wide) == input);
    else
        Check(wide == Platform::CodePageToWide(input, "WINDOWS-1250"));
    // Decoded text never holds lone surrogates, so it goes to UTF-8 and back unchanged.
    const std::string utf8 = CUtils::WstringToStringUTF8(wide);
    Check(IsUtf8(utf8));
    Check(CUtils::StringUTF8ToWstring(utf8) == wide);
    Check(CUtils::FromUtf16(CUtils::ToUtf16(wide)) == wide);

    const std::string upToNul = input.substr(0, input.find('\0'));
    Check(CUtils::WstringToStringUserCP(CUtils::StringUserCPToWstring(input)) == upToNul);
    // Every byte stands for at least one character, so the result is never empty.
    for (const char* codePage : {"MSWIN1250", "EE8ISO8859P2", "MSWIN65001", "MSWIN932"}) {
        const std::string converted = CUtils::ConvertToUTF8(input, codePage);
        Check(IsUtf8(converted) && converted.empty() == upToNul.empty());
    }

    for (const char* singleByte : {"WINDOWS-1252", "CP852", "ISO-8859-2"}) {
        auto decoded = Platform::CodePageToWide(input, singleByte);
        Check(decoded.has_value() && decoded->size() == input.size());
        Check(Platform::WideToCodePage(*decoded, singleByte) == input);
    }
    for (const char* multiByte : {"UTF-8", "CP932", "UTF-7"}) {
        auto decoded = Platform::CodePageToWide(input, multiByte);
        Check(decoded.has_value());
        Check(Platform::WideToCodePage(*decoded, multiByte).has_value());
    }
}

void Readers(const std::string& input, const std::wstring& wide)
{
    const int base = input.empty() ? 10 : static_cast<unsigned char>(input[0]) % 40 - 2;
    CUtils::ToDouble(input.c_str(), true, 0.0);
    CUtils::ToDouble(input.c_str(), false, 0.0);
    CUtils::ToDouble(wide.c_str(), true, 0.0);
    CUtils::ToLongLong(input.c_str(), base, 0);
    CUtils::ToLongLong(wide, base, 0);
    CUtils::IsRealNumber(input.c_str());
    CUtils::IsIntegerNumber(input.c_str());
    CUtils::ToRGB(input.c_str());
    CUtils::ToPointer(input);
    CUtils::ToPointer(wide);

    const std::string decoded = CUtils::Base64Decode(input);
    Check(decoded.size() <= input.size() / 4 * 3 + 2);
    Check(CUtils::Base64Decode(CUtils::Base64Encode(input)) == input);
    Check(CUtils::StringToBytes(input).size() == (input.size() + 1) / 2);
    Check(CUtils::StringToBytes(CUtils::StringToHex(input)) == input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool prepared = (Prepare(), true);
    (void)prepared;
    const std::string input(reinterpret_cast<const char*>(data), size);
    Encodings(input);
    Readers(input, CUtils::StringUTF8ToWstring(input));
    return 0;
}
