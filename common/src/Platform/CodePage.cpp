#include "Platform/CodePage.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/AnsiCodePageVariable.h"
#include "Platform/IconvConverter.h"

namespace Platform {
namespace {

constexpr const char* kDefaultAnsiCodePage = "WINDOWS-1250";
constexpr const char* kWideName = "WCHAR_T";
constexpr wchar_t kReplacementCharacter = 0xFFFD;
constexpr char kDefaultCharacter = '?';

// Whether a decoded unit stands for a character. iconv's decoders let some forms
// through that do not (UTF-8 beyond U+10FFFF, for one); they become U+FFFD.
bool IsCharacter(wchar_t unit)
{
    auto value = static_cast<uint32_t>(unit);
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// What is known about one code page. Single-byte code pages convert through
// tables built once from iconv; the others are streamed through iconv.
struct Charset {
    std::string name;
    bool singleByte = true;
    std::array<wchar_t, 256> toWide{};
    std::unordered_map<wchar_t, unsigned char> toByte;
    unsigned char defaultByte = static_cast<unsigned char>(kDefaultCharacter);
};

// Converts one byte alone. Answers false when the byte does not stand for exactly
// one character on its own (a lead byte, a shift sequence): the code page is then
// not a single-byte one.
bool ConvertSingleByte(IconvHandle& decoder, unsigned char byte, wchar_t& character, bool& defined)
{
    decoder.Reset();
    char input = static_cast<char>(byte);
    std::array<wchar_t, 4> output{};
    char* in = &input;
    size_t inLeft = 1;
    char* out = reinterpret_cast<char*>(output.data());
    size_t outLeft = sizeof(output);
    int error = decoder.Convert(&in, &inLeft, &out, &outLeft);
    if (error == EILSEQ) {
        defined = false;
        character = static_cast<wchar_t>(byte);
        return true;
    }
    if (error != 0)
        return false;
    if (decoder.Convert(nullptr, nullptr, &out, &outLeft) != 0)
        return false;
    size_t produced = (sizeof(output) - outLeft) / sizeof(wchar_t);
    if (produced != 1 || inLeft != 0)
        return false;
    defined = true;
    character = IsCharacter(output[0]) ? output[0] : kReplacementCharacter;
    return true;
}

std::shared_ptr<const Charset> BuildCharset(const std::string& name)
{
    IconvHandle decoder(kWideName, name);
    if (!decoder.IsOpen())
        return nullptr;
    auto charset = std::make_shared<Charset>();
    charset->name = name;
    std::array<bool, 256> defined{};
    for (int byte = 0; byte < 256; ++byte) {
        if (!ConvertSingleByte(decoder, static_cast<unsigned char>(byte), charset->toWide[byte], defined[byte])) {
            charset->singleByte = false;
            return charset;
        }
    }
    // Defined bytes first, so that a byte standing for itself never hides a real mapping.
    for (int pass = 0; pass < 2; ++pass)
        for (int byte = 0; byte < 256; ++byte)
            if (defined[byte] == (pass == 0))
                charset->toByte.emplace(charset->toWide[byte], static_cast<unsigned char>(byte));
    auto question = charset->toByte.find(L'?');
    if (question != charset->toByte.end())
        charset->defaultByte = question->second;
    return charset;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::mutex& SettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& AnsiSetting()
{
    static std::string setting;
    return setting;
}

// Charsets by upper-case name. Only names that iconv knows are kept, so names
// taken from outside input cannot grow the cache without bound.
std::shared_ptr<const Charset> FindCharset(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const Charset>> cache;
    std::string key = UpperAscii(name);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    auto charset = key.empty() ? nullptr : BuildCharset(key);
    if (charset)
        cache.emplace(key, charset);
    return charset;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A name made only of digits is a Windows code-page number (0: the default).
std::string NumberedCodePage(const std::string& name)
{
    if (!AllDigits(name) || name.size() > 5)
        return name;
    int number = std::atoi(name.c_str());
    return number == 0 ? kDefaultAnsiCodePage : CodePageName(number);
}

// Streams input through iconv. An input unit that cannot be converted (of the
// given size in bytes) is skipped and stands as the replacement in the output.
template <typename OutUnit>
std::basic_string<OutUnit> StreamConvert(IconvHandle& converter, std::string_view input, size_t unitSize, OutUnit replacement)
{
    std::basic_string<OutUnit> result;
    std::array<OutUnit, 1024 / sizeof(OutUnit)> chunk{};
    char* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    // The input first, then what a stateful code page still holds back.
    for (bool flushing = false;;) {
        char* out = reinterpret_cast<char*>(chunk.data());
        size_t outLeft = sizeof(chunk);
        int error = flushing ? converter.Convert(nullptr, nullptr, &out, &outLeft)
                             : converter.Convert(&in, &inLeft, &out, &outLeft);
        result.append(chunk.data(), (sizeof(chunk) - outLeft) / sizeof(OutUnit));
        if (error == E2BIG)
            continue;
        if (!flushing && (error == EILSEQ || error == EINVAL) && inLeft >= unitSize) {
            result.push_back(replacement);
            in += unitSize;
            inLeft -= unitSize;
            continue;
        }
        if (flushing || error != 0)
            return result;
        flushing = true;
    }
}

std::wstring StreamToWide(const Charset& charset, std::string_view bytes)
{
    // An invalid or cut-short sequence: one replacement character per byte skipped.
    PooledConverter decoder(kWideName, charset.name);
    if (!decoder.Handle().IsOpen())
        return {};
    std::wstring text = StreamConvert<wchar_t>(decoder.Handle(), bytes, 1, kReplacementCharacter);
    for (wchar_t& unit : text)
        if (!IsCharacter(unit))
            unit = kReplacementCharacter;
    return text;
}

std::string StreamFromWide(const Charset& charset, std::wstring_view text)
{
    // A character that the code page cannot express becomes the default character.
    PooledConverter encoder(charset.name, kWideName);
    if (!encoder.Handle().IsOpen())
        return {};
    // iconv would encode some units that stand for no character; they go as '?'.
    std::wstring characters(text);
    for (wchar_t& unit : characters)
        if (!IsCharacter(unit))
            unit = L'?';
    std::string_view bytes(reinterpret_cast<const char*>(characters.data()), characters.size() * sizeof(wchar_t));
    return StreamConvert<char>(encoder.Handle(), bytes, sizeof(wchar_t), kDefaultCharacter);
}

} // namespace

void SetAnsiCodePage(const std::string& name)
{
    std::lock_guard<std::mutex> lock(SettingsMutex());
    AnsiSetting() = name;
}

std::string AnsiCodePage()
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(SettingsMutex());
        name = AnsiSetting();
    }
    if (!name.empty())
        return NumberedCodePage(name);
    const std::string configured = AnsiCodePageVariable();
    if (configured.empty())
        return kDefaultAnsiCodePage;
    // A value that names no code page would leave every text of code page 0 empty.
    name = NumberedCodePage(configured);
    return AnsiCodePageVariableUsable(name, kDefaultAnsiCodePage) ? name : kDefaultAnsiCodePage;
}

std::string CodePageName(int codePage)
{
    if (codePage < 0)
        return {};
    if (codePage == 0)
        return AnsiCodePage();
    if (codePage >= 1250 && codePage <= 1258)
        return "WINDOWS-" + std::to_string(codePage);
    if (codePage >= 28591 && codePage <= 28599)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    switch (codePage) {
    case 65001: return "UTF-8";
    case 20127: return "ANSI_X3.4-1968";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 10000: return "MACINTOSH";
    default: return "CP" + std::to_string(codePage);
    }
}

std::optional<std::wstring> CodePageToWide(std::string_view bytes, const std::string& codePage)
{
    auto charset = FindCharset(codePage);
    if (!charset)
        return std::nullopt;
    if (!charset->singleByte)
        return StreamToWide(*charset, bytes);
    std::wstring result(bytes.size(), L'\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        result[i] = charset->toWide[static_cast<unsigned char>(bytes[i])];
    return result;
}

std::optional<std::string> WideToCodePage(std::wstring_view text, const std::string& codePage)
{
    auto charset = FindCharset(codePage);
    if (!charset)
        return std::nullopt;
    if (!charset->singleByte)
        return StreamFromWide(*charset, text);
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        auto found = charset->toByte.find(text[i]);
        result[i] = static_cast<char>(found != charset->toByte.end() ? found->second : charset->defaultByte);
    }
    return result;
}

} // namespace Platform
