#pragma once
// Reads ISO 10303-21 text: the header sections into header records, the data
// section into a StepRecordStore, and the text after "END-ISO-10303-21;" as the
// trailer. Every failure is a KXException naming what stood where; a listener that
// answers false ends reading with -7004 "Aborted". Lists may nest 64 levels deep.
// Internal to the library.
#include <cstdint>
#include <string>
#include <vector>

#include "Ifc/StepRecord.h"

class InputStream;
class MKXProgressListener;
class StepRecordStore;

struct StepParseResult {
    std::vector<StepRecord> header;
    std::string trailer;
    // Whether the input held its "END-ISO-10303-21;" line: false for a file cut
    // short after a complete record or section.
    bool complete = false;
};

// `size`: the input's length, against which progress is reported (0: none is).
void ParseStep(InputStream& input, int64_t size, MKXProgressListener* listener, StepRecordStore& records,
    StepParseResult& result);
