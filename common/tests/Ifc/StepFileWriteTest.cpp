/*
 * Checks the text that the writer makes of a model and what happens to the file on disk. Models
 * are read from short texts or built with AddRecord, then written to a string, or through Write
 * with just a listener to the path the model was read from. Reals are also read back, by the
 * project's own reader and, where it is available, by web-ifc. The path tests compare the file and
 * the folder listing afterwards, so a refused or cancelled write has to leave the old bytes and no
 * extra file behind.
 */
#include "Ifc/StepFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "Diagnostics/exceptions.h"
#include "Ifc/StepCodes.h"
#include "Streams/StringOutputStream.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"
#include "support/WebIfcPeer.h"

using korvex::test::DataLines;
using korvex::test::IfcText;
using korvex::test::ProgressLog;
using korvex::test::ReadStepText;
using korvex::test::Written;

namespace {

namespace fs = std::filesystem;

// One fixed output for records that were read and one that was added. The input has stray blanks
// and plain line feeds; the output drops the blanks, ends its lines with CR LF and puts the first
// header record on the HEADER line.
TEST(StepWrite, WritesTheGoldenForm)
{
    StepFile file = ReadStepText("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('a'),'2;1');\n"
                                 "FILE_SCHEMA(('IFC2X3'));\nENDSEC;\n\nDATA;\n"
                                 "#1= IFCPERSON ($,$,'J\\X2\\00E4\\X0\\n',$ ,$,$,$,$);\n"
                                 "#2=IFCQUANTITYLENGTH('L',$,$,0.00001);\n"
                                 "#3=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT());\n"
                                 "ENDSEC;\nEND-ISO-10303-21;\n");
    // Gets id 4, one above the highest id read.
    StepRecord& added = file.AddRecord("IFCPROPERTYSINGLEVALUE");
    added.arguments.emplace_back(L"N\u00e4me");
    added.AddUndefinedArgument(1);
    added.arguments.emplace_back(2.5e20);
    added.AddRefArgumentList({1, 2});
    // The final line feed is the trailer taken from the input, which is why it is not CR LF like
    // the lines the writer ends itself. The real 0.00001 comes out as 1.E-05.
    EXPECT_EQ(Written(file),
        "ISO-10303-21;\r\n"
        "HEADER;FILE_DESCRIPTION(('a'),'2;1');\r\n"
        "FILE_SCHEMA(('IFC2X3'));\r\n"
        "ENDSEC;\r\n"
        "\r\n"
        "DATA;\r\n"
        "#1=IFCPERSON($,$,'J\\X2\\00E4\\X0\\n',$,$,$,$,$);\r\n"
        "#2=IFCQUANTITYLENGTH('L',$,$,1.E-05);\r\n"
        "#3=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT());\r\n"
        "#4=IFCPROPERTYSINGLEVALUE('N\\X2\\00E4\\X0\\me',$,2.5E+20,(#1,#2));\r\n"
        "ENDSEC;\r\n"
        "END-ISO-10303-21;\n");
}

// An empty model still gets both sections and the end line. Nothing follows that line, as there is
// no trailer from an input, and ids start at 1.
TEST(StepWrite, AModelNotReadFromAFile)
{
    StepFile file;
    EXPECT_EQ(Written(file), "ISO-10303-21;\r\nHEADER;ENDSEC;\r\n\r\nDATA;\r\nENDSEC;\r\nEND-ISO-10303-21;");
    EXPECT_EQ(file.AddRecord("IFCWALL").id, 1);
    EXPECT_EQ(file.AddRecord("IFCWALL").id, 2);
}

// The written form has a decimal point even for whole numbers, and an upper-case E: 1 becomes "1."
// and 1e300 becomes "1.E+300".
struct RealCase {
    double value;
    const char* written;
};

// Checks the same values in four ways: the expected text, the digits of printf, a read with
// StepFile and a read with web-ifc.
TEST(StepWrite, RealsReadBackAsThemselves)
{
    // 123456789012.5 has 13 significant digits, the most that "%.13g" can give; a value with more
    // digits would not read back as itself.
    const std::vector<RealCase> reals{{0, "0."}, {1, "1."}, {2.5, "2.5"}, {1e-05, "1.E-05"}, {1.5e20, "1.5E+20"},
        {1e300, "1.E+300"}, {-2.5, "-2.5"}, {1234.5678, "1234.5678"}, {0.1, "0.1"}, {-1e-300, "-1.E-300"},
        {123456789012.5, "123456789012.5"}};
    // These records take ids 1 to 5, so the quantities start at 6. The look-ups below rely on that
    // with 6 + index.
    StepFile file = ReadStepText(IfcText("#1=IFCPERSON($,$,'',$,$,$,$,$);\n"
                                         "#2=IFCORGANIZATION($,'o',$,$,$);\n"
                                         "#3=IFCPERSONANDORGANIZATION(#1,#2,$);\n"
                                         "#4=IFCAPPLICATION(#2,'1','a','b');\n"
                                         "#5=IFCOWNERHISTORY(#3,#4,$,.ADDED.,$,$,$,0);\n"));
    std::string expected;
    for (const RealCase& real : reals) {
        StepRecord& record = file.AddRecord("IFCQUANTITYLENGTH");
        record.arguments.emplace_back("L");
        // Two $ arguments, which puts the value at position 3, where it is read back below.
        record.AddUndefinedArgument(2);
        record.arguments.emplace_back(real.value);
        expected += "#" + std::to_string(record.id) + "=IFCQUANTITYLENGTH('L',$,$," + real.written + ");\n";
        // The digits are those of "%.13g".
        char digits[40];
        std::snprintf(digits, sizeof digits, "%.13g", real.value);
        std::string mantissa(digits);
        // Cuts off the exponent; without an 'e', find gives npos and the whole text stays.
        mantissa = mantissa.substr(0, mantissa.find('e'));
        // rfind from position 0 tests for a prefix. For 1e-05 the digits are "1e-05", the mantissa
        // is "1", and "1.E-05" starts with it.
        EXPECT_EQ(std::string(real.written).rfind(mantissa, 0), 0u) << real.written;
    }
    const std::string written = Written(file);
    EXPECT_NE(DataLines(written).find(expected), std::string::npos) << DataLines(written);

    StepFile again = ReadStepText(written);
    // Compared without a tolerance, as the text must give back the very same double.
    for (size_t index = 0; index < reals.size(); ++index)
        EXPECT_EQ(again.FindRecordByRef(6 + static_cast<int64_t>(index))->arguments[3].real, reals[index].value);

    korvex::test::TempDir dir;
    const Json::Value report = korvex::test::CheckWithWebIfc(file, dir / "reals.ifc");
    // The skip comes last, so the checks above have run even where web-ifc is not available.
    if (report.isNull())
        GTEST_SKIP() << korvex::test::WebIfcMissing();
    for (size_t index = 0; index < reals.size(); ++index) {
        // The report lists the lines under their id as decimal text, "6" for the first quantity.
        const Json::Value& line = report["lines"][std::to_string(6 + index)];
        EXPECT_EQ(line["LengthValue"]["_representationValue"].asDouble(), reals[index].value) << reals[index].written;
    }
}

// Positive infinity has a form the reader accepts, so it may be written; NaN and negative infinity
// are refused.
TEST(StepWrite, InfinityGoesBackAsReadAndNaNIsRefused)
{
    StepFile file = ReadStepText(IfcText("#1=IFCQUANTITYLENGTH('L',$,$,IFCREAL(inf));\n"));
    EXPECT_EQ(DataLines(Written(file)), "#1=IFCQUANTITYLENGTH('L',$,$,IFCREAL(inf));\n");

    for (const double bad : {std::nan(""), -std::numeric_limits<double>::infinity()}) {
        StepFile model;
        model.AddRecord("IFCWALL");
        StepRecord& record = model.AddRecord("IFCQUANTITYLENGTH");
        // The bad value sits inside a list, so the check has to go down into nested items and not
        // just look at the record's own arguments.
        record.arguments.emplace_back(StepArgument::EList).items.emplace_back(bad);
        std::string text;
        StringOutputStream out(text);
        try {
            model.Write(out, nullptr);
            ADD_FAILURE() << "written: " << text;
        } catch (const KXException& error) {
            // The message has to name the record by id and type. The sound record added first
            // takes id 1, which proves that the id is that of the faulty one.
            EXPECT_NE(std::string(error.what()).find("#2 IFCQUANTITYLENGTH"), std::string::npos) << error.what();
        }
        // The record before the faulty one is not written either, so the values are checked before
        // the first byte goes out.
        EXPECT_EQ(text, "") << "nothing is written";
    }
}

// Reports come at the first record and after each further thousand, with the record number and the
// total: 1, 1001 and 2001 of 2500. A closing 100 of 100 marks the end whatever the count.
TEST(StepWrite, ReportsProgressPerThousandRecords)
{
    StepFile file;
    for (int index = 0; index < 2500; ++index)
        file.AddRecord("IFCWALL");
    ProgressLog log;
    std::string text;
    StringOutputStream out(text);
    file.Write(out, &log);
    const std::vector<std::vector<double>> expected{{1, 2500, 0}, {1001, 2500, 0}, {2001, 2500, 0}, {100, 100, 0}};
    EXPECT_EQ(log.reports, expected);
}

// The order of a directory listing is unspecified, so the result can be compared directly only
// while a single name is expected.
std::vector<std::string> FolderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// Gives each test a fresh folder with one model file of two records, and keeps the original text
// for comparison.
class StepWriteToPath : public testing::Test {
protected:
    void SetUp() override { korvex::test::WriteFile(m_path, m_original); }

    // Has to stay above m_path, whose initializer uses it; members are initialized in the order of
    // their declaration.
    korvex::test::TempDir m_dir;
    fs::path m_path = m_dir / "model.ifc";
    std::string m_original = IfcText("#1=IFCWALL('original');\n#2=IFCWALL('second');\n");
};

TEST_F(StepWriteToPath, ReplacesTheFileAndKeepsItsMode)
{
    // A mode that a newly created file would not normally get, so a replacement that fails to copy
    // the mode is noticed.
    ASSERT_EQ(chmod(m_path.c_str(), 0640), 0);
    StepFile file(korvex::test::WidePath(m_path));
    file.AddRecord("IFCWALL").arguments.emplace_back("added");
    file.Write(nullptr);
    // Written makes the same model into a string, so the file must hold exactly those bytes and no
    // remainder of the old content.
    EXPECT_EQ(korvex::test::ReadFile(m_path), Written(file));
    EXPECT_EQ(fs::status(m_path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"model.ifc"});
}

// 2 records read and 1500 added give 1502, so the reports come at record 1, at record 1001 and at
// the close. Cancelling at 2 stops in the middle of the records. Cancelling at 3 stops when they
// are all written but the old file must still be in place.
TEST_F(StepWriteToPath, ACancelLeavesTheOldFile)
{
    StepFile file(korvex::test::WidePath(m_path));
    for (int index = 0; index < 1500; ++index)
        file.AddRecord("IFCWALL");
    for (const size_t cancelAt : {size_t{2}, size_t{3}}) { // while writing records; at the very end
        // A new log for each round, while the model is the same: a cancelled write must leave it
        // fit for another one.
        ProgressLog log(cancelAt);
        try {
            file.Write(&log);
            ADD_FAILURE() << "writing went on";
        } catch (const KXException& error) {
            EXPECT_EQ(error.GetErrorCode(), StepCodes::Aborted);
            EXPECT_STREQ(error.what(), "Aborted");
        }
        EXPECT_EQ(korvex::test::ReadFile(m_path), m_original);
        EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"model.ifc"});
    }
}

// Here the writer itself refuses the model, because of the NaN, and the file must survive that
// just as it survives a cancel.
TEST_F(StepWriteToPath, AFailedWriteLeavesTheOldFile)
{
    StepFile file(korvex::test::WidePath(m_path));
    file.AddRecord("IFCWALL").arguments.emplace_back(std::nan(""));
    EXPECT_THROW(file.Write(nullptr), KXException);
    EXPECT_EQ(korvex::test::ReadFile(m_path), m_original);
    EXPECT_EQ(FolderEntries(m_dir.Path()), std::vector<std::string>{"model.ifc"});
}

TEST(StepWrite, AFolderThatCannotBeWrittenFailsWithThePath)
{
    korvex::test::TempDir dir;
    korvex::test::WriteFile(dir / "model.ifc", IfcText(""));
    StepFile file(korvex::test::WidePath(dir / "model.ifc"));
    // The folder goes after the model is read, so the path is known but no file can be created
    // there.
    fs::remove_all(dir.Path());
    try {
        file.Write(nullptr);
        FAIL() << "written";
    } catch (const KXException& error) {
        // The code is the errno value of the failed open, and the path follows the message text
        // directly.
        EXPECT_EQ(error.GetErrorCode(), ENOENT);
        EXPECT_EQ(std::string(error.what()), "Failed to open file input stream" + (dir / "model.ifc").string());
    }
}

} // namespace
