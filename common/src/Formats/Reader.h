#pragma once
// A small buffered scanner for text formats: bytes one by one with line counting,
// a configurable set of white-space bytes, C-style comments, tokens (words and
// quoted strings with the quoting and escapes of ISO 10303-21 text) and numbers
// parsed in place.
//
// The buffered data is begin..end; position is the next byte to read; mark is the
// oldest byte that must stay buffered when more data is fetched (users set it to
// the position before something they may have to read again, and move it forward
// to let old data go). The mark must lie between begin and the position.
//
// Bytes are handed out as signed 8-bit values: bytes 128 to 255 come back as
// negative numbers, so the byte 0xFF cannot be told from the end (-1).
#include <cstddef>
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

class DLLExport Reader {
public:
    // The white-space set after Rewind.
    static constexpr const char* DefaultWhiteSpace = "\r\n\t ";

    virtual ~Reader();

    // position = mark = begin, line 1, the default white-space set.
    void Rewind();
    // Fetches more data, keeping everything from the mark on; the position keeps its
    // distance from the mark. False, changing nothing, when no data can follow;
    // otherwise whether the position is now before the end.
    bool Fill();
    // At the end of the data and nothing more can be fetched.
    bool IsEnd();

    // The byte at the position, unread; -1 at the end.
    int PeekChar();
    // Consumes one byte and returns it (a line feed counts a line); -1 at the end.
    int NextChar();
    // A positive count consumes up to that many bytes (stopping at the end); a
    // negative one moves back without changing the line count, or rewinds when the
    // buffered data does not reach back that far. Returns PeekChar().
    int Move(int count);

    void SetWhiteSpace(const std::string& set) { whiteSpace = set; }
    // Consumes bytes until one in `set`, which stays unread and is returned; -1 when
    // the end (or a byte 0xFF) comes first.
    int SkipUntil(const std::string& set);
    // Consumes bytes while they are in `set`; returns the first other byte, unread,
    // or -1 at the end.
    int SkipWhile(const std::string& set);
    // Skips white space and /* */ comments; returns the next byte, unread, or -1.
    int SkipWhiteSpace();

    // Reads a word or, when `quote` is not 0 and stands first, a quoted string.
    // `token` receives the bytes as they stand in the input, without the quotes of
    // a quoted token. Returns -1 at the end; the negative value of a byte of 128 or
    // more that stands first (nothing consumed); -2 for a quoted token whose closing
    // quote did not come; 1 when the token was ended by the end of the data or a
    // byte of 128 or more (consumed, the token's last byte); 0 otherwise.
    int ReadToken(std::string& token, char quote);

    // Parse a number at the position as strtod (C locale) and strtoll with `base`
    // would. Return the number of bytes taken and move past them; -1 at the end;
    // -2 when no number stands there (position unchanged, value 0).
    int ReadDouble(double& value);
    int ReadInteger(int64_t& value, int base);

    // Fields that users read and set directly.
    const char* begin = nullptr;
    const char* end = nullptr;
    const char* position = nullptr;
    const char* mark = nullptr;
    std::string whiteSpace = DefaultWhiteSpace;
    int line = 1;

protected:
    Reader() = default;
    Reader(const Reader&) = default;
    Reader& operator=(const Reader&) = default;

    // Provides the next buffer. Its first `keep` bytes must be the last `keep` bytes
    // of the current data (those from the mark to the end); *length receives the
    // number of valid bytes. Null when no data can follow.
    virtual const char* FetchData(size_t keep, size_t* length) = 0;

    // Takes `data` as the buffered data whose first bytes are the ones from the mark
    // on: begin = mark = data, the position keeps its distance from the mark.
    void Rebase(const char* data, size_t length);

private:
    // Makes at least `count` bytes from the position available when the data allows;
    // returns how many are.
    size_t Ensure(size_t count);
    // Consumes the byte at the position (there must be one), counting line feeds.
    char Consume();
    // Moves the position over `count` buffered bytes, counting line feeds.
    void Advance(size_t count);
    // Skips white space, then parses with `scan` (position, end) -> bytes taken.
    template <typename Scan>
    int ReadNumber(size_t lookahead, Scan scan);
};
