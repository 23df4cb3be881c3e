#include "Reader.h"

#include <locale.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

// Numbers are parsed again with more data while they run up to the end of what is
// buffered, until they are this long.
constexpr size_t MaxNumberLength = 1024;
// A double is parsed with at least this many bytes buffered when the data allows,
// an integer with more than 20.
constexpr size_t DoubleLookahead = 32;
constexpr size_t IntegerLookahead = 21;

int AsSigned(char byte)
{
    return static_cast<signed char>(byte);
}

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return INT_MAX;
}

bool HasHexPrefix(const char* p, const char* last)
{
    return last - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// The value strtod gives for a number that from_chars finds out of range: the
// overflow's infinity or the underflow's tiny value, read by strtod itself in the
// C locale from a copy of just that number.
double OutOfRangeMagnitude(const char* first, const char* last)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string copy(first, last);
    if (cLocale == static_cast<locale_t>(0))
        return std::strtod(copy.c_str(), nullptr);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// Reads a number from first..last as strtod does in the C locale (white space,
// sign, decimal or "0x" hexadecimal digits with exponent, "inf", "infinity",
// "nan"); returns the bytes taken, 0 when there is no number.
size_t ScanDouble(const char* first, const char* last, double& value)
{
    value = 0.0;
    const char* p = first;
    while (p < last && IsCSpace(*p))
        ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // from_chars reads a minus sign itself: after the sign above it is no number.
    if (p >= last || *p == '+' || *p == '-')
        return 0;
    double magnitude = 0.0;
    std::from_chars_result result{p, std::errc::invalid_argument};
    if (HasHexPrefix(p, last) && (DigitValue(p[2]) < 16 || p[2] == '.'))
        result = std::from_chars(p + 2, last, magnitude, std::chars_format::hex);
    // Without hexadecimal digits after "0x" only the "0" is a number.
    if (result.ec == std::errc::invalid_argument)
        result = std::from_chars(p, last, magnitude, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0;
    if (result.ec == std::errc::result_out_of_range)
        magnitude = OutOfRangeMagnitude(p, result.ptr);
    value = negative ? -magnitude : magnitude;
    return static_cast<size_t>(result.ptr - first);
}

// Reads a number from first..last as strtoll does with `base` (0 or 2 to 36):
// white space, sign, "0x" for base 16 (and base 0, where a leading 0 means
// octal); a value out of range gives the nearest limit. Returns the bytes taken,
// 0 when there is no number.
size_t ScanInteger(const char* first, const char* last, int base, int64_t& value)
{
    value = 0;
    if (base < 0 || base == 1 || base > 36)
        return 0;
    const char* p = first;
    while (p < last && IsCSpace(*p))
        ++p;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if ((base == 0 || base == 16) && HasHexPrefix(p, last) && DigitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p < last && *p == '0' ? 8 : 10;
    }
    const char* digits = p;
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (int digit; p < last && (digit = DigitValue(*p)) < base; ++p) {
        const auto d = static_cast<unsigned long long>(digit);
        const auto b = static_cast<unsigned long long>(base);
        if (magnitude > (ULLONG_MAX - d) / b)
            overflow = true;
        else
            magnitude = magnitude * b + d;
    }
    if (p == digits)
        return 0;
    const unsigned long long limit = negative ? static_cast<unsigned long long>(LLONG_MAX) + 1 : LLONG_MAX;
    if (overflow || magnitude >= limit)
        value = negative ? LLONG_MIN : LLONG_MAX;
    else
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<size_t>(p - first);
}

} // namespace

Reader::~Reader() = default;

void Reader::Rewind()
{
    position = mark = begin;
    line = 1;
    whiteSpace = DefaultWhiteSpace;
}

bool Reader::Fill()
{
    size_t length = 0;
    const char* data = FetchData(static_cast<size_t>(end - mark), &length);
    if (data == nullptr)
        return false;
    Rebase(data, length);
    return position < end;
}

void Reader::Rebase(const char* data, size_t length)
{
    const ptrdiff_t distance = position - mark;
    begin = mark = data;
    position = data + distance;
    end = data + length;
}

size_t Reader::Ensure(size_t count)
{
    size_t available = position < end ? static_cast<size_t>(end - position) : 0;
    while (available < count) {
        const size_t before = available;
        Fill();
        available = position < end ? static_cast<size_t>(end - position) : 0;
        if (available <= before)
            break;
    }
    return available;
}

char Reader::Consume()
{
    const char byte = *position++;
    if (byte == '\n')
        ++line;
    return byte;
}

void Reader::Advance(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        Consume();
}

bool Reader::IsEnd()
{
    return Ensure(1) == 0;
}

int Reader::PeekChar()
{
    if (Ensure(1) == 0)
        return -1;
    return AsSigned(*position);
}

int Reader::NextChar()
{
    if (Ensure(1) == 0)
        return -1;
    return AsSigned(Consume());
}

int Reader::Move(int count)
{
    if (count >= 0) {
        for (int i = 0; i < count && Ensure(1) > 0; ++i)
            Consume();
    } else {
        const auto back = static_cast<size_t>(-static_cast<int64_t>(count));
        if (static_cast<size_t>(position - begin) >= back)
            position -= back;
        else
            Rewind();
    }
    return PeekChar();
}

int Reader::SkipUntil(const std::string& set)
{
    for (;;) {
        const int c = PeekChar();
        if (c == -1 || set.find(static_cast<char>(c)) != std::string::npos)
            return c;
        Consume();
    }
}

int Reader::SkipWhile(const std::string& set)
{
    for (;;) {
        const int c = PeekChar();
        if (c == -1 || set.find(static_cast<char>(c)) == std::string::npos)
            return c;
        Consume();
    }
}

int Reader::SkipWhiteSpace()
{
    for (;;) {
        const int c = SkipWhile(whiteSpace);
        if (c != '/' || Ensure(2) < 2 || position[1] != '*')
            return c;
        // A comment runs from "/*" to the first run of '*' followed by '/'; the
        // search for '*' starts at the opening '/', so "/*/" is a whole comment.
        int last;
        do {
            SkipUntil("*");
            last = SkipWhile("*");
        } while (last != '/' && last != -1);
        if (last == -1)
            return -1;
        Consume();
    }
}

int Reader::ReadToken(std::string& token, char quote)
{
    const int first = SkipWhiteSpace();
    if (first < 0)
        return first;
    token.clear();
    const bool quoted = quote != 0 && first == AsSigned(quote);
    if (quoted)
        Consume();
    const int unfinished = quoted ? -2 : 1;
    for (;;) {
        if (Ensure(1) == 0)
            return unfinished;
        const char byte = *position;
        if (byte == '\\') {
            // The escape takes the next byte whatever it is, except after "X0":
            // there the backslash closes an encoded sequence "\X0\".
            const bool closesSequence = token.size() >= 2 && token.compare(token.size() - 2, 2, "X0") == 0;
            token += Consume();
            if (!closesSequence) {
                if (Ensure(1) == 0)
                    return unfinished;
                token += Consume();
            }
            continue;
        }
        if (AsSigned(byte) < 0) {
            token += Consume();
            return unfinished;
        }
        if (quoted) {
            Consume();
            if (byte != quote) {
                token += byte;
                continue;
            }
            // Two single quotes stand for one and stay as they are.
            if (quote == '\'' && Ensure(1) > 0 && *position == '\'') {
                Consume();
                token += "''";
                continue;
            }
            return 0;
        }
        if (IsWordByte(byte) || (byte == '-' && !token.empty())) {
            token += Consume();
            continue;
        }
        if (byte == ';')
            token += Consume();
        return 0;
    }
}

template <typename Scan>
int Reader::ReadNumber(size_t lookahead, Scan scan)
{
    if (SkipWhiteSpace() == -1)
        return -1;
    // The number must be buffered whole: while it runs up to the end of the
    // buffered bytes and more may follow, read it again with more data.
    size_t wanted = lookahead;
    for (;;) {
        const size_t available = Ensure(wanted);
        const size_t taken = scan(position, position + available);
        if (taken == 0)
            return -2;
        if (taken < available || available < wanted || wanted >= MaxNumberLength) {
            Advance(taken);
            return static_cast<int>(taken);
        }
        wanted *= 2;
    }
}

int Reader::ReadDouble(double& value)
{
    value = 0.0;
    return ReadNumber(DoubleLookahead, [&](const char* first, const char* last) {
        return ScanDouble(first, last, value);
    });
}

int Reader::ReadInteger(int64_t& value, int base)
{
    value = 0;
    return ReadNumber(IntegerLookahead, [&](const char* first, const char* last) {
        return ScanInteger(first, last, base, value);
    });
}
