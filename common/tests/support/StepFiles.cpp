/*
 * Turns text into STEP models and models back into text or counts that tests can compare. Written
 * feeds DataLines, which cuts out the data section, and AddedLines narrows that to the records
 * from one id on. CheckWithWebIfc writes the same text to a file, has web-ifc read it and compares
 * its counts with those of CountByName.
 */
#include "support/StepFiles.h"

#include <gtest/gtest.h>

#include "Ifc/StepWriter.h"
#include "Streams/StringInputStream.h"
#include "Streams/StringOutputStream.h"
#include "support/TempDir.h"
#include "support/WebIfcPeer.h"

namespace korvex::test {

std::string IfcText(const std::string& data, const std::string& schema)
{
    // ENDSEC follows the data directly, so the data has to end with its own line break.
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');\n"
           "FILE_NAME('test.ifc','2024-01-01T00:00:00',('a'),('b'),'Korvex','Korvex tests','');\n"
           "FILE_SCHEMA(('"
        + schema + "'));\nENDSEC;\nDATA;\n" + data + "ENDSEC;\nEND-ISO-10303-21;\n";
}

StepFile ReadStepText(const std::string& text, MKXProgressListener* listener)
{
    StringInputStream input(text);
    return StepFile(input, static_cast<int64_t>(text.size()), listener);
}

IfcStepFile ReadIfcText(const std::string& text)
{
    StringInputStream input(text);
    return IfcStepFile(input, static_cast<int64_t>(text.size()));
}

std::string Written(StepFile& file)
{
    std::string text;
    StringOutputStream out(text);
    file.Write(out, nullptr);
    return text;
}

std::string DataLines(const std::string& written)
{
    const size_t start = written.find("DATA;\r\n");
    // Searching from the back finds the section end that stands before the file's end line. The 7
    // added to start below is the length of "DATA;" with its CR and LF.
    const size_t end = written.rfind("ENDSEC;\r\nEND-ISO-10303-21;");
    if (start == std::string::npos || end == std::string::npos || end < start)
        return "(no data section)";
    std::string lines;
    for (size_t at = start + 7; at < end;) {
        const size_t lineEnd = written.find("\r\n", at);
        lines += written.substr(at, lineEnd - at) + "\n";
        at = lineEnd + 2;
    }
    return lines;
}

// The lines from record firstId to the end, or an empty string when no line defines that id. The
// "=" in the search keeps mere references to the record, and longer ids such as #120 for #12, from
// matching.
std::string AddedLines(StepFile& file, int64_t firstId)
{
    std::string lines = DataLines(Written(file));
    const size_t first = lines.find("#" + std::to_string(firstId) + "=");
    if (first == std::string::npos)
        return std::string();
    lines = lines.substr(first);
    for (size_t at = 0; (at = lines.find("('", at)) != std::string::npos; at += 2) {
        const size_t end = lines.find('\'', at + 2);
        // Replaces a first argument of exactly 22 characters that has another argument after it,
        // so that generated ids compare equal between runs: ('<22 characters>',#5 becomes
        // ('GUID',#5, while ('Wall',#5 stays.
        if (end - at - 2 == 22 && lines.compare(end, 2, "',") == 0)
            lines.replace(at + 2, 22, "GUID");
    }
    return lines;
}

std::map<std::string, int> CountByName(StepFile& file)
{
    std::map<std::string, int> counts;
    for (size_t position = 0; position < file.GetRecordCount(); ++position)
        ++counts[file.GetRecordAt(position).name];
    return counts;
}

Json::Value CheckWithWebIfc(StepFile& file, const std::filesystem::path& path)
{
    if (!WebIfcMissing().empty())
        return Json::Value();
    WriteFile(path, Written(file));
    Json::Value report;
    std::string error;
    if (!ReadWithWebIfc(path, report, error)) {
        ADD_FAILURE() << error;
        return Json::Value();
    }
    for (const auto& [name, count] : CountByName(file)) {
        // web-ifc leaves out what its schema does not know.
        if (name.rfind("IFC", 0) == 0) {
            // A name missing from the report reads as null and counts as 0, so it shows up as a
            // mismatch. EXPECT lets the loop go on to the remaining names.
            EXPECT_EQ(report["counts"][name].asInt(), count) << name << " in " << path;
        }
    }
    return report;
}

} // namespace korvex::test

void PrintTo(const StepRecord& record, std::ostream* out)
{
    std::string text;
    StringOutputStream stream(text);
    StepWriter writer(stream);
    writer.DataRecord(record);
    // Flushed before text is read, so that nothing stays behind in the writer; the line break's
    // two characters are then cut off.
    writer.Flush();
    *out << text.substr(0, text.size() - 2);
}
