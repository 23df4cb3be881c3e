#include "Formats/Reader.h"

#include <string_view>

#include "Text/CLocaleNumbers.h"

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

bool IsWordByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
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
        const CDoubleScan scan = ScanCDouble(std::string_view(first, static_cast<size_t>(last - first)));
        value = scan.value;
        return scan.consumed;
    });
}

int Reader::ReadInteger(int64_t& value, int base)
{
    value = 0;
    return ReadNumber(IntegerLookahead, [&](const char* first, const char* last) {
        // Out of range, the value is the nearest limit, as strtoll gives it.
        const CIntegerScan scan = ScanCInteger(std::string_view(first, static_cast<size_t>(last - first)), base);
        value = scan.value;
        return scan.consumed;
    });
}
