#pragma once
// The text form of ISO 10303-21 strings. Encoding walks the UTF-16 form of the
// text, so a character above U+FFFF gives two "\X2\" groups, the same bytes as on
// a platform with 16-bit wide characters. Internal to the library.
#include <string>

namespace StepStrings {

// The encoded form of a wide text: apostrophes and reverse solidi doubled, 0x20 to
// 0x7E as they are, every other UTF-16 unit as "\X2\hhhh\X0\".
std::string Encode(const std::wstring& text);

// A narrow text as it is when every byte lies in 0x20 to 0x7E and none is an
// apostrophe or a reverse solidus; otherwise the text taken as UTF-8, encoded.
std::string EncodeNarrow(const std::string& text);

// The stored form decoded: "\X\hh" (one code unit), "\X2\" groups of any number of
// four-digit units and "\X4\" groups of eight-digit code points, each closed by
// "\X0\"; a surrogate pair becomes one character, a lone surrogate stays as its
// unit, and a code point above U+10FFFF or a malformed group stays as written.
// Doubled reverse solidi and apostrophes become single ones.
std::wstring Decode(const std::string& stored);

} // namespace StepStrings
