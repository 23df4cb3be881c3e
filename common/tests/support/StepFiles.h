#pragma once
// Helpers for tests of the STEP model: files from text, written text, record counts.
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <json/json.h>

#include "Addon/MKXProgressListener.h"
#include "support/ProgressLog.h"
#include "Ifc/IfcStepFile.h"
#include "Ifc/StepFile.h"

namespace korvex::test {

// An IFC file around the given data records: a header naming the schema, the data
// section, the end line.
std::string IfcText(const std::string& data, const std::string& schema = "IFC2X3");

// The model read from the text (as a file of that content would be read).
StepFile ReadStepText(const std::string& text, MKXProgressListener* listener = nullptr);
IfcStepFile ReadIfcText(const std::string& text);

// Everything Write puts out.
std::string Written(StepFile& file);
// The lines of the data section of written text, without their line breaks, one
// after another with "\n" after each.
std::string DataLines(const std::string& written);

// The number of data records per entity name.
std::map<std::string, int> CountByName(StepFile& file);

// Writes the model to a file and checks that web-ifc reads it with the same number
// of records per entity name (names it knows). Answers the web-ifc report (null
// when web-ifc is not installed); failures are reported as test failures.
Json::Value CheckWithWebIfc(StepFile& file, const std::filesystem::path& path);

} // namespace korvex::test

// Shows a record in test failures as the text it is written as.
void PrintTo(const StepRecord& record, std::ostream* out);
