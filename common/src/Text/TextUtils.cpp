/*
 * Routes many narrow and wide overloads into shared templates in the unnamed namespaces, so a
 * change in one template reaches both forms. Where the forms differ, as in Split, RemoveQuotes and
 * JavaHash, the difference sits in the public methods. No state is kept between calls; randomness,
 * clocks and ids come from the Platform functions. Some methods build on others: GetOsUserId on
 * RemoveStringDiacritics, GenerateUUID on GetRandomASCIIString, and the ParseParameter forms on
 * GetParameterValue, which searches an argument list such as ParseCommandLine returns.
 */
#include "Text/TextUtils.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <istream>
#include <stdexcept>
#include <type_traits>

#include "Text/AsciiCase.h"
#include "Platform/SecureRandom.h"
#include "Platform/SystemClock.h"
#include "Platform/SystemInfo.h"
#include "Library/utils.h"

namespace {

// Folds unit by unit, so the length never changes and the bytes of a non-ASCII UTF-8 character
// stay as they are.
template <typename String>
String LowerCopy(const String& text)
{
    String result(text);
    for (auto& unit : result)
        unit = AsciiLower(unit);
    return result;
}

template <typename String>
String UpperCopy(const String& text)
{
    String result(text);
    for (auto& unit : result)
        unit = AsciiUpper(unit);
    return result;
}

// Also instantiated with std::string_view, where substr gives a view into the caller's text; that
// result is valid only as long as the text is. An empty character set trims nothing.
template <typename String>
String TrimSet(const String& text, const String& characters)
{
    const auto first = text.find_first_not_of(characters);
    if (first == String::npos)
        return String();
    // A kept character exists at this point, so the search cannot fail. For "  ab " with a blank
    // as the set, first is 2 and last is 3, which gives a length of 2.
    const auto last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

// Cuts the text the way a line reader with `separator` as line end does: a
// separator at the very end gives no empty item after it, an empty text no item.
template <typename String>
std::vector<String> SplitItems(const String& text, typename String::value_type separator, bool skipEmpty, bool trimItems,
    const String& blanks)
{
    std::vector<String> items;
    size_t position = 0;
    while (position < text.size()) {
        size_t next = text.find(separator, position);
        // The last item has no separator after it; taking the text size as its end moves position
        // one past the size below, which stops the loop.
        if (next == String::npos)
            next = text.size();
        String item = text.substr(position, next - position);
        position = next + 1;
        // Trimming comes before the test for empty, so with both flags set an item of blanks only
        // is dropped too. Without skipEmpty, "a,,b," cut at the comma gives "a", "" and "b".
        if (trimItems)
            item = TrimSet(item, blanks);
        if (skipEmpty && item.empty())
            continue;
        items.push_back(std::move(item));
    }
    return items;
}

template <typename String>
int ReplaceInPlace(String& text, const String& from, const String& to)
{
    // An empty search text is found at every position without moving forward, so the loop below
    // would never end.
    if (from.empty())
        return 0;
    String result;
    int count = 0;
    size_t position = 0;
    // The search runs over the unchanged source and goes on after each match, so inserted text is
    // never searched again and "a" can be replaced by "aa". Matches do not overlap: replacing "aa"
    // by "b" in "aaa" gives "ba" and a count of 1.
    for (size_t found = text.find(from); found != String::npos; found = text.find(from, position)) {
        result.append(text, position, found - position);
        result += to;
        position = found + from.size();
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(text, position, String::npos);
    text = std::move(result);
    return count;
}

template <typename Unit>
bool EqualsIgnoringAsciiCase(const Unit* a, size_t lengthA, const Unit* b, size_t lengthB)
{
    // Equal lengths let one index serve both texts. The lengths are passed in, so a zero character
    // inside a string object is compared like any other.
    if (lengthA != lengthB)
        return false;
    for (size_t i = 0; i < lengthA; ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// 31-multiplier hash over UTF-16 units, modulo 2^32 (Java's String.hashCode).
template <bool lowerCase>
unsigned int HashUtf16(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    unsigned int hash = 0;
    for (char16_t unit : CUtils::ToUtf16(text)) {
        // Folding before hashing gives texts that differ only in ASCII case the same hash, equal
        // to the plain hash of the lower-case text.
        if constexpr (lowerCase)
            unit = AsciiLower(unit);
        // Unsigned arithmetic wraps around by definition, which supplies the modulo. "ab" gives 31
        // * 97 + 98 = 3105.
        hash = 31u * hash + static_cast<unsigned int>(unit);
    }
    return hash;
}

// The order matters because callers choose a prefix by its size: 10 gives digits, 16 lower-case
// hex digits, 36 digits and lower-case letters. GenerateUUID relies on the first 16.
constexpr char kRandomAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The array also holds the terminating zero, so 63 - 1 leaves 62 characters to pick from.
constexpr int kRandomAlphabetSize = sizeof kRandomAlphabet - 1;

constexpr char kLowerHex[] = "0123456789abcdef";

} // namespace

// ---------------------------------------------------------------------------
// Case, trimming, splitting, replacing.

std::string CTextUtils::ToLowerCase(const std::string& text)
{
    return LowerCopy(text);
}

std::wstring CTextUtils::ToLowerCase(const std::wstring& text)
{
    return LowerCopy(text);
}

std::string CTextUtils::ToUpperCase(const std::string& text)
{
    return UpperCopy(text);
}

std::wstring CTextUtils::ToUpperCase(const std::wstring& text)
{
    return UpperCopy(text);
}

std::string CTextUtils::Trim(const std::string& text, const std::string& characters)
{
    return TrimSet(text, characters);
}

std::wstring CTextUtils::Trim(const std::wstring& text, const std::wstring& characters)
{
    return TrimSet(text, characters);
}

std::string CTextUtils::Trim(const char* text, const char* characters)
{
    // The explicit views select the view overload; passing the plain pointers on would call this
    // same function without end. The copy makes the result independent of the argument's lifetime.
    return std::string(Trim(std::string_view(text), std::string_view(characters)));
}

std::string_view CTextUtils::Trim(std::string_view text, std::string_view characters)
{
    return TrimSet(text, characters);
}

// Trims both ends, the front as well as the back. A carriage return is not in the set, so it stays
// and shields any blanks before it.
std::wstring CTextUtils::RemoveTrailingWhiteSpaces(std::wstring text)
{
    return TrimSet(text, std::wstring(L" \t\n"));
}

std::vector<std::string> CTextUtils::Split(const std::string& text, char separator, bool skipEmpty, bool trimItems)
{
    // Unlike the wide form, this one does not trim the whole text first: "a; " cut at the
    // semicolon with trimItems gives "a" and an empty item, where the wide form gives only "a".
    return SplitItems(text, separator, skipEmpty, trimItems, std::string(" \r\n\t"));
}

std::vector<std::wstring> CTextUtils::Split(const std::wstring& text, wchar_t separator, bool skipEmpty, bool trimItems)
{
    // The wide form trims the whole text before cutting it, so a separator followed
    // only by blanks and line ends at the end gives no trailing empty item.
    const std::wstring blanks(L" \r\n\t");
    return SplitItems(trimItems ? TrimSet(text, blanks) : text, separator, skipEmpty, trimItems, blanks);
}

std::string CTextUtils::ReplaceAll(const std::string& text, std::string from, std::string to)
{
    std::string result(text);
    ReplaceInPlace(result, from, to);
    return result;
}

// Changes the text in place and returns the number of replacements; at 0 the text is untouched.
int CTextUtils::ReplaceAllSubstrings(std::string& text, std::string from, std::string to)
{
    return ReplaceInPlace(text, from, to);
}

int CTextUtils::ReplaceAllSubstrings(std::wstring& text, std::wstring from, std::wstring to)
{
    return ReplaceInPlace(text, from, to);
}

// ---------------------------------------------------------------------------
// Quoting and escaping.

std::string CTextUtils::Quote(const std::string& text, char quote)
{
    std::string result;
    result.reserve(text.size() + 2);
    result += quote;
    result += text;
    result += quote;
    return result;
}

std::wstring CTextUtils::Quote(const std::wstring& text, char quote)
{
    // Going through unsigned char keeps a quote above 0x7F from being sign-extended into a
    // different wide character where char is signed.
    const wchar_t wideQuote = static_cast<wchar_t>(static_cast<unsigned char>(quote));
    std::wstring result;
    result.reserve(text.size() + 2);
    result += wideQuote;
    result += text;
    result += wideQuote;
    return result;
}

std::string CTextUtils::RemoveQuotes(const std::string& text, char quote)
{
    // The view overload does the work; without the explicit view the call would come back to this
    // overload.
    return std::string(RemoveQuotes(std::string_view(text), quote));
}

std::string CTextUtils::RemoveQuotes(const char* text, char quote)
{
    return std::string(RemoveQuotes(std::string_view(text), quote));
}

std::string_view CTextUtils::RemoveQuotes(std::string_view text, char quote)
{
    // A quote at either end goes, alone too, when the text has two characters or more.
    if (text.size() < 2)
        return text;
    if (text.front() == quote)
        text.remove_prefix(1);
    // With at least two characters at the start, one is still left after the front quote goes, so
    // back() is valid. The text "" made of two quotes ends up empty.
    if (text.back() == quote)
        text.remove_suffix(1);
    return text;
}

std::wstring CTextUtils::RemoveQuotes(const std::wstring& text, char quote)
{
    const wchar_t wideQuote = static_cast<wchar_t>(static_cast<unsigned char>(quote));
    // The wide form removes quotes only as a pair: a text with a quote at the front alone comes
    // back unchanged, whereas the narrow forms would drop that quote.
    if (text.size() >= 2 && text.front() == wideQuote && text.back() == wideQuote)
        return text.substr(1, text.size() - 2);
    return text;
}

std::string CTextUtils::JsonEscape(const std::string& text)
{
    // Besides '\' and '"', every control character below 0x20 is escaped: JSON does
    // not allow them raw inside a string.
    std::string result;
    result.reserve(text.size());
    for (char character : text) {
        switch (character) {
        case '\\': result += "\\\\"; break;
        case '"': result += "\\\""; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        default:
            // The cast matters where char is signed: bytes of UTF-8 characters would be negative
            // there and count as control characters. As unsigned values they are 0x80 or more and
            // pass through unchanged.
            if (static_cast<unsigned char>(character) < 0x20) {
                const auto value = static_cast<unsigned char>(character);
                result += "\\u00";
                result += kLowerHex[value >> 4];
                result += kLowerHex[value & 0x0F];
            } else {
                result += character;
            }
        }
    }
    return result;
}

namespace {

template <typename String>
String EscapeControls(const String& text, bool keepLineBreaks)
{
    using Unit = typename String::value_type;
    // Line feeds that end the text are the line's own end, not a break within it.
    size_t end = text.size();
    // Without keepLineBreaks end stays at the text size, so no line feed counts as a closing one
    // and each is escaped below.
    while (keepLineBreaks && end > 0 && text[end - 1] == Unit('\n'))
        --end;
    String result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const Unit unit = text[i];
        const auto code = static_cast<unsigned long>(static_cast<std::make_unsigned_t<Unit>>(unit));
        if ((code >= 0x20 && code != 0x7F) || unit == Unit('\t') || (unit == Unit('\n') && (keepLineBreaks || i >= end))) {
            result += unit;
            // A line feed before end is followed by another line, which gets the tab. With
            // keepLineBreaks, "a\nb\n" has end at 3: the feed at index 1 gains a tab, the one at
            // index 3 does not.
            if (unit == Unit('\n') && i < end)
                result += Unit('\t');
            continue;
        }
        result += Unit('\\');
        if (unit == Unit('\r') || unit == Unit('\n')) {
            result += unit == Unit('\r') ? Unit('r') : Unit('n');
            continue;
        }
        result += Unit('x');
        // Only codes below 0x20 and 0x7F get this far, so the upper digit is at most 7 and two
        // digits always suffice, for wide units too. DEL becomes \x7f.
        result += Unit(kLowerHex[code >> 4]);
        result += Unit(kLowerHex[code & 0x0F]);
    }
    return result;
}

} // namespace

std::string CTextUtils::EscapeControlCharacters(const std::string& text, bool keepLineBreaks)
{
    return EscapeControls(text, keepLineBreaks);
}

std::wstring CTextUtils::EscapeControlCharacters(const std::wstring& text, bool keepLineBreaks)
{
    return EscapeControls(text, keepLineBreaks);
}

// ---------------------------------------------------------------------------
// Comparison and character tests.

bool CTextUtils::StringsEqualsCaseInsensitive(const std::string& a, const std::string& b)
{
    return EqualsIgnoringAsciiCase(a.data(), a.size(), b.data(), b.size());
}

bool CTextUtils::StringsEqualsCaseInsensitive(const std::wstring& a, const std::wstring& b)
{
    // Only ASCII folds, so comparing code points gives the same answer as comparing
    // the UTF-16 units of both texts.
    return EqualsIgnoringAsciiCase(a.data(), a.size(), b.data(), b.size());
}

bool CTextUtils::StringsEqualsCaseInsensitive(const char* a, const char* b)
{
    // Both pointers must be non-null and end in a zero, since strlen reads them first.
    return EqualsIgnoringAsciiCase(a, std::strlen(a), b, std::strlen(b));
}

bool CTextUtils::IsBlankChar(wchar_t character)
{
    return character == L' ' || character == L'\t' || character == L'\n';
}

// ---------------------------------------------------------------------------
// Hashes of text.

unsigned int CTextUtils::JavaHash(const wchar_t* text)
{
    return HashUtf16<false>(text);
}

unsigned int CTextUtils::JavaHashLowerCase(const wchar_t* text)
{
    return HashUtf16<true>(text);
}

// Needs a non-null pointer, unlike the wide form, which returns 0 for null. Bytes count as signed
// on every platform: 0xE9 adds -23, not 233, so the result differs from the wide hash once the
// text goes beyond ASCII.
unsigned int CTextUtils::JavaHash(const char* text)
{
    unsigned int hash = 0;
    for (; *text != '\0'; ++text)
        hash = 31u * hash + static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(*text)));
    return hash;
}

// ---------------------------------------------------------------------------
// Names, patterns, identifiers and random text.

std::wstring CTextUtils::RemoveStringDiacritics(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (char16_t unit : CUtils::ToUtf16(text)) {
        // The range from 'A' to 'z' also takes in the punctuation between 'Z' and 'a', such as '_'
        // and '['; those units are kept as well.
        if (unit == u' ' || (unit >= u'0' && unit <= u'9') || (unit >= u'A' && unit <= u'z')) {
            result += static_cast<wchar_t>(unit);
        } else {
            // Other units are not mapped to a base letter but replaced by this marker and their
            // number. A character outside the basic plane is two UTF-16 units and so gets two
            // markers.
            result += L"Ux";
            CUtils::FromInt(static_cast<int>(unit), result);
        }
    }
    return result;
}

// Matches the whole text, case-sensitively, in one pass with backtracking to the latest star only.
// A star takes any run of characters, dots included; a question mark takes exactly one character
// that is not a dot.
bool CTextUtils::WildcardMatch(const std::wstring& pattern, const std::wstring& text)
{
    constexpr size_t kNoStar = std::wstring::npos;
    size_t p = 0;
    size_t t = 0;
    size_t afterStar = kNoStar; // pattern position after the last star seen
    size_t starText = 0;        // text position that star currently swallows up to

    while (t < text.size()) {
        // The star is tested before the literal comparison, so a star in the pattern is a wildcard
        // even where the text holds a star.
        if (p < pattern.size() && pattern[p] == L'*') {
            // A star that ends the pattern accepts whatever text is left.
            if (p + 1 == pattern.size())
                return true;
            afterStar = ++p;
            starText = t;
            continue;
        }
        if (p < pattern.size() && (pattern[p] == text[t] || (pattern[p] == L'?' && text[t] != L'.'))) {
            ++p;
            ++t;
            continue;
        }
        if (afterStar == kNoStar)
            return false;
        // On a mismatch the latest star takes one more character and matching restarts behind it.
        // For "*.txt" and "a.b.txt", the try at the first dot fails at 'b', and the star grows
        // until it covers "a.b".
        p = afterStar;
        t = ++starText;
    }
    if (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

std::string CTextUtils::CreateGUID()
{
    unsigned char bytes[16];
    Platform::SecureRandomBytes(bytes, sizeof bytes);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += kLowerHex[bytes[i] >> 4];
        text += kLowerHex[bytes[i] & 0x0F];
    }
    return text;
}

std::string CTextUtils::GenerateUUID()
{
    std::string text = GetRandomASCIIString(36, 16);
    // The 36 random hex digits already have the full length, so the dashes and the two fixed
    // fields overwrite digits instead of being inserted. Index 14 holds the version, index 19 the
    // variant, whose digit must be 8, 9, a or b.
    text[8] = text[13] = text[18] = text[23] = '-';
    text[14] = '4';
    text[19] = "89ab"[Platform::SecureRandomBelow(4)];
    return text;
}

std::string CTextUtils::GetRandomASCIIString(int length, int alphabetSize)
{
    // A length of zero or less still gives one character, and an alphabet size out of range means
    // the full alphabet. Both checks must come before the casts below, which would turn a negative
    // number into a huge one.
    if (length < 1)
        length = 1;
    if (alphabetSize < 1 || alphabetSize > kRandomAlphabetSize)
        alphabetSize = kRandomAlphabetSize;
    // These texts serve as access tokens, salts and keys: every character comes
    // from the secure random source, uniformly over the alphabet.
    std::vector<uint32_t> picks(static_cast<size_t>(length));
    Platform::SecureRandomBelow(static_cast<uint32_t>(alphabetSize), picks);
    std::string text(picks.size(), '\0');
    // Each pick is below alphabetSize, which is at most 62, so the index never reaches the
    // terminating zero.
    for (size_t i = 0; i < picks.size(); ++i)
        text[i] = kRandomAlphabet[picks[i]];
    return text;
}

std::wstring CTextUtils::GetRandomASCIIWString(int length, int alphabetSize)
{
    const std::string narrow = GetRandomASCIIString(length, alphabetSize);
    return std::wstring(narrow.begin(), narrow.end());
}

// ---------------------------------------------------------------------------
// Command line.

std::vector<std::string> CTextUtils::ParseCommandLine(const std::string& commandLine)
{
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    auto finish = [&] {
        if (!current.empty())
            args.push_back(std::move(current));
        // A moved-from string has unspecified content, so it is cleared before it collects the
        // next argument.
        current.clear();
    };
    for (char character : commandLine) {
        if (character == '"') {
            // A quote ends the current argument on either side: a"b c"d gives a, b c and d. Empty
            // arguments are dropped, so a pair of quotes with nothing between them adds none.
            // After an unclosed quote, blanks no longer separate.
            finish();
            quoted = !quoted;
        } else if (character == ' ' && !quoted) {
            finish();
        } else {
            current += character;
        }
    }
    finish();
    return args;
}

// Finds the first exact match. The result tells whether the name is there at all; value stays null
// when the name is the last argument. Otherwise it points into args, so it is valid only while
// that vector is alive and unchanged.
bool CTextUtils::GetParameterValue(const std::vector<std::string>& args, const std::string& name, const std::string*& value)
{
    value = nullptr;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != name)
            continue;
        if (i + 1 < args.size())
            value = &args[i + 1];
        return true;
    }
    return false;
}

// Leaves value alone when the name or its value is absent, so callers can put a default there
// first.
void CTextUtils::ParseParameter(const std::vector<std::string>& args, const std::string& name, std::string& value)
{
    const std::string* found = nullptr;
    if (GetParameterValue(args, name, found) && found != nullptr)
        value = *found;
}

void CTextUtils::ParseParameter(const std::vector<std::string>& args, const std::string& name, int& value)
{
    const std::string* found = nullptr;
    if (!GetParameterValue(args, name, found) || found == nullptr)
        return;
    long parsed = 0;
    try {
        parsed = std::stol(*found, nullptr, 10);
    } catch (const std::invalid_argument&) {
        // Thrown anew with a fixed text, so the message does not depend on the standard library in
        // use.
        throw std::invalid_argument("invalid stol argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stol argument out of range");
    }
    // The value is a 32-bit number, as a long is where these command lines come from.
    if (parsed < INT_MIN || parsed > INT_MAX)
        throw std::out_of_range("stol argument out of range");
    value = static_cast<int>(parsed);
}

void CTextUtils::ParseParameter(const std::vector<std::string>& args, const std::string& name, bool& present)
{
    const std::string* found = nullptr;
    // Only ever sets the flag to true, so the caller must initialise it. The name alone is enough;
    // no value has to follow.
    if (GetParameterValue(args, name, found))
        present = true;
}

// ---------------------------------------------------------------------------
// Lines.

bool CTextUtils::SafeGetlineFast(char*& cursor, char*& end, char*& line, size_t& length)
{
    if (!(cursor < end))
        return false;
    line = cursor;
    char* position = cursor;
    // The scan reads *end, so end is the last character of the buffer, not one past it.
    while (position <= end && *position != '\r' && *position != '\n')
        ++position;
    if (position > end) {
        // The unterminated rest is handed out through line and length although the result is
        // false, and no zero is written after it. With "cd" left, length is 1 + 1 = 2 and cursor
        // moves past end.
        length = static_cast<size_t>(end - line) + 1;
        cursor = end + 1;
        return false;
    }
    length = static_cast<size_t>(position - line);
    // The line end is overwritten with a zero, so the buffer must be writable and line becomes a C
    // string inside it, without a copy.
    const char lineEnd = *position;
    *position = '\0';
    if (lineEnd == '\r' && position + 1 < end && position[1] == '\n') {
        ++position;
        *position = '\0';
    }
    cursor = position + 1;
    return true;
}

std::istream& CTextUtils::SafeGetlineSlow(std::istream& stream, std::string& line)
{
    line.clear();
    // The second argument keeps the sentry from skipping white space, so indentation and empty
    // lines survive.
    const std::istream::sentry guard(stream, true);
    if (!guard)
        return stream;
    std::streambuf* buffer = stream.rdbuf();
    for (;;) {
        const int character = buffer->sbumpc();
        switch (character) {
        case '\n':
            return stream;
        case '\r':
            // Only peeks at the next character, so a lone carriage return ends the line without
            // swallowing the start of the next one.
            if (buffer->sgetc() == '\n')
                buffer->sbumpc();
            return stream;
        case std::streambuf::traits_type::eof():
            // A last line without a line end is returned with eofbit still clear; the next call
            // finds nothing and sets it. That tells the end of input from an empty line.
            if (line.empty())
                stream.setstate(std::ios::eofbit);
            return stream;
        default:
            line += static_cast<char>(character);
        }
    }
}

// ---------------------------------------------------------------------------
// Clock, process and user.

std::string CTextUtils::GetCurrentTimeAsString()
{
    // A 12-hour clock without a day half: 15:04:05 reads 03:04:05.
    return FormatCurrentLocalTime("%I:%M:%S");
}

std::string CTextUtils::FormatCurrentLocalTime(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return {};
    char text[64];
    // strftime returns 0 when the result does not fit into the buffer, which gives an empty
    // string.
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

long long CTextUtils::GetCurrentTimeMicro()
{
    // Epoch and unit differ from GetTimeOfDayMs, so the two values must not be compared or
    // subtracted.
    return Platform::SystemTimeMicrosSince1601();
}

long long CTextUtils::GetTimeOfDayMs()
{
    return Platform::SystemTimeMillisSince1970();
}

void CTextUtils::SleepMs(int milliseconds)
{
    Platform::SleepMilliseconds(milliseconds);
}

int CTextUtils::GetCurrentProcessID()
{
    return Platform::CurrentProcessId();
}

long long CTextUtils::GetCurrentThreadId()
{
    return Platform::CurrentThreadId();
}

std::string CTextUtils::GetComputerDnsName()
{
    return Platform::ComputerDnsName();
}

std::wstring CTextUtils::GetOsUserId()
{
    const std::string name = Platform::LogonUserName();
    // The fallback keeps the id from being empty when no logon name is available.
    if (name.empty())
        return L"dummy_user";
    return RemoveStringDiacritics(CUtils::StringUTF8ToWstring(name));
}
