#pragma once
// Reads a land-register exchange file (header lines, block definitions and data
// rows separated by semicolons) into a VfkMapData.
//
// The file is read a block at a time (never held whole) and cut into lines; CR,
// LF and CR LF each end a line. Fields are split at semicolons outside double quotes, and a
// line whose quote is still open continues on the next line, for at most
// MaxContinuationLines lines and never into a line that begins a record ('&'); a
// line whose quote no such line closes is split at every semicolon, its quotes
// plain characters (one warning line on the standard output). Rows are read by
// the kind of the last block definition; rows of a definition that lacks a
// column the kind needs are skipped (one warning line on the standard output).
// Malformed rows are skipped, never read past: at most 64 fields per line,
// vertex ordinals from 1 to 100000.
#include <cstddef>
#include <string>

#include "Library/DLLExport.h"

class MKXProgressListener;
class VfkMapData;

class DLLExport VfkParser {
public:
    // Highest vertex ordinal read; rows beyond it (or below 1) are skipped.
    static constexpr long long MaxOrdinal = 100000;
    // Fields of one line kept; the rest are ignored with a warning.
    static constexpr int MaxFields = 64;
    // Lines that a quoted value may run on over after its first one.
    static constexpr size_t MaxContinuationLines = 8;

    static bool ParseFile(const std::wstring& path, VfkMapData& map, MKXProgressListener* listener);
    // True when the whole file was read (and the map finished), also when it gives
    // nothing to draw (a warning line on the standard output); false when it
    // cannot be read, is empty, or the listener cancelled (the map then keeps
    // what was added so far).
    static bool Parse(const std::wstring& path, VfkMapData& map, MKXProgressListener* listener);
};
