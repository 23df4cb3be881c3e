#pragma once
// Inline formatting codes of DXF texts. A code starts with a backslash or a caret
// and its letter; its parameters, if any, run to the next ";". Braces opened by
// "{\" group codes. StripTextFormatting keeps the visible characters, turns the
// paragraph code \P into a line feed and, with a target text, applies the font
// (\f family|b1|i1;), underline (\L) and colour (\c number;) codes to it.
//
// The scan is deliberately simple, and texts written by other programs depend on
// its exact results: a code without ";" (\L, \~) stays open, so the next ";" of the
// text removes the run before it; the colour code stays open up to the end of its
// group, so later codes read its number again; only the lower-case \c is a colour
// code, and its number is taken as 0xRRGGBB as it stands.
#include <string>

class CACText;

// Appends the plain text of `raw` to `plain`; sets the target's fields when one is given.
void StripTextFormatting(const std::wstring& raw, std::wstring& plain, CACText* target);
