/*
 * Feeds STEP texts to the reader and checks what comes out: the fault message, the argument tree,
 * the header values, or the text written back. The two tables drive most syntax checks: a refused
 * text goes through ReadFailure, which turns the exception into a string, and an accepted one is
 * read, written again and compared as data lines. Later tests look at record fields directly, at
 * reading from disk and at the progress reports. The tests share no state, since each reads its
 * own texts, so their order does not matter.
 */
#include "Ifc/StepFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Addon/CKXDummyProgressListener.h"
#include "Diagnostics/exceptions.h"
#include "Ifc/StepCodes.h"
#include "support/StepFiles.h"
#include "support/TempDir.h"

using korvex::test::DataLines;
using korvex::test::IfcText;
using korvex::test::ProgressLog;
using korvex::test::ReadStepText;
using korvex::test::Written;

namespace {

// An opening with an empty header and an open data section. Texts built on it mostly leave out
// ENDSEC and the end line, so a test can stop the input at an exact character, such as right after
// '#'.
constexpr const char* Start = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";

// The message of the KXException that reading the text throws; empty when none.
std::string ReadFailure(const std::string& text)
{
    // A text that reads without a fault gives an empty string, which matches no message in the
    // table, so a wrongly accepted text fails its row.
    try {
        ReadStepText(text);
    } catch (const KXException& error) {
        // Faults in the text carry code 0 and are told apart by their message; a cancelled read
        // has StepCodes::Aborted instead.
        EXPECT_EQ(error.GetErrorCode(), 0);
        return error.what();
    }
    return {};
}

// The message is compared in full with what(), so a change of wording in the reader has to be made
// here too. The reason is printed when a row fails and plays no part in the check.
struct FailureCase {
    const char* reason;
    std::string text;
    std::string message;
};

// The record's own argument list is the first level, so the lists are nested depth + 1 deep:
// Nested(64) opens 65 parentheses, one more than the reader allows.
const std::string Nested(int depth)
{
    return std::string(Start) + "#1=IFCWALL(" + std::string(static_cast<size_t>(depth), '(')
        + std::string(static_cast<size_t>(depth), ')') + ");\n";
}

// Pins the wording as well as the refusal. The number after "err:" is -1 where the input ends
// before a digit and -2 where another character stands there. In the entity name row it is the
// first byte as a signed char: 0xC3 is 195, and 195 - 256 = -61.
TEST(StepRead, FailsWithTheMessageOfEachFault)
{
    // Rows with one fault per text, as reading stops at the first. In "1E5" the integer ends
    // before E because it has no decimal point, so E5 is taken for a type name and ')' stands
    // where its '(' is due. The last row holds 100000 open parentheses: the depth limit has to
    // stop the reader at level 65, long before it reaches the end of the input.
    const std::vector<FailureCase> table{
        FailureCase{"a byte-order mark first", "\xEF\xBB\xBF" + IfcText(""), "File doesn't start with: ISO-10303-21;"},
        FailureCase{"white space outside CR, LF, TAB and blank", "\v" + IfcText(""),
            "File doesn't start with: ISO-10303-21;"},
        FailureCase{"another first word", "ISO-10303-22;\n", "File doesn't start with: ISO-10303-21;"},
        FailureCase{"a blank between ')' and ';'", std::string(Start) + "#1=IFCWALL('a') ;\n",
            "Expecting ';' current: ;"},
        FailureCase{"a double comma", std::string(Start) + "#1=IFCWALL(1,,2);\n", "Encountered double ,"},
        FailureCase{"a comma right after '('", std::string(Start) + "#1=IFCWALL(,1);\n", "Encountered double ,"},
        FailureCase{"1E5: the integer 1, then a typed value E5 without '('", std::string(Start) + "#1=IFCWALL(1E5);\n",
            "Expecting '(' current: )"},
        FailureCase{"a record id without digits", std::string(Start) + "#A=IFCWALL(1);\n",
            "Expected numeric integer, err: -2"},
        FailureCase{"the end after '#'", std::string(Start) + "#", "Expected numeric integer, err: -1"},
        FailureCase{"a missing '='", std::string(Start) + "#1 IFCWALL(1);\n", "Expecting '=' current: I"},
        FailureCase{"a missing '('", std::string(Start) + "#1=IFCWALL 1);\n", "Expecting '(' current: 1"},
        FailureCase{"the end inside a list", std::string(Start) + "#1=IFCWALL(1,(2",
            "Encountered EOF during parsing arguments list"},
        FailureCase{"a byte of 0x80 or more in a list", std::string(Start) + "#1=IFCWALL(\xC3\xA4);\n",
            "Encountered EOF during parsing arguments list"},
        FailureCase{"a byte of 0x80 or more in a string", std::string(Start) + "#1=IFCWALL('W\xC3\xA4');\n",
            "Failed to parse string value"},
        FailureCase{"an unterminated string", std::string(Start) + "#1=IFCWALL('abc);\n",
            "Failed to parse string value"},
        FailureCase{"an unterminated constant", std::string(Start) + "#1=IFCWALL(.T);\n",
            "Failed to parse constant value"},
        FailureCase{"an empty type name", std::string(Start) + "#1=IFCWALL(=);\n", "Function name is empty"},
        FailureCase{"a sign without digits", std::string(Start) + "#1=IFCWALL(-);\n", "Expected numeric , err: -2"},
        FailureCase{"a reference at the end", std::string(Start) + "#1=IFCWALL(#", "Expected numeric integer, err: -1"},
        FailureCase{"an entity name starting with a byte of 0x80 or more", std::string(Start) + "#1=\xC3X(1);\n",
            "Expected function name, err: -61"},
        FailureCase{"a record not starting with '#'", std::string(Start) + "IFCWALL(1);\n",
            "Expecting '#' current: ("},
        FailureCase{"a second data section",
            std::string(Start) + "#1=IFCWALL(1);\nENDSEC;\nDATA;\n#2=IFCWALL(2);\nENDSEC;\n",
            "Multiple data sections are not supported"},
        FailureCase{"another word outside a section", "ISO-10303-21;\nFOO;\n", "Unexpected input: FOO;"},
        FailureCase{"lists nested 65 levels deep", Nested(64), "Lists are nested deeper than 64 levels"},
        FailureCase{"a file of '(' only", std::string(Start) + "#1=IFCWALL(" + std::string(100000, '('),
            "Lists are nested deeper than 64 levels"}};
    // EXPECT rather than ASSERT, so one wrong message does not hide the rows after it.
    for (const FailureCase& row : table)
        EXPECT_EQ(ReadFailure(row.text), row.message) << row.reason;
}

// The written text is the normal form, which often differs from the input: blanks, comments and
// line breaks between tokens are gone, and reals are formatted anew.
struct AcceptedCase {
    const char* reason;
    std::string data;
    std::string written; // the data lines written back
};

// A round trip through reader and writer. It shows which loose forms are taken and what they turn
// into, so a change on either side shows up here.
TEST(StepRead, AcceptsEachFormAndWritesItBack)
{
    // A comma before ')' adds no argument, and a missing comma still separates two. In 'a''b'
    // 'c'#3 the doubled apostrophe belongs to the first string, while the blank ends it, giving
    // three arguments. Reals change form but not value: 1e3 becomes 1000. and 12.5e-1 becomes
    // 1.25. A reverse solidus does not escape the apostrophe after it, or the string ending in \'
    // would never close. The ids need 64 bits, as 3000000000 is above 2147483647. The last row has
    // 63 inner lists plus the record's own, exactly the 64 allowed.
    const std::vector<AcceptedCase> table{
        AcceptedCase{"blanks around every token",
            "# 1 = IFCWALL ( 'a' , 1 , ( 2 , 3 ) , IFCLABEL ( 'x' ) , .T. , # 2 , $ , * , -4.5 );\n",
            "#1=IFCWALL('a',1,(2,3),IFCLABEL('x'),.T.,#2,$,*,-4.5);\n"},
        AcceptedCase{"comments and line breaks between tokens",
            "#1=/* a */IFCWALL(\r\n\t'a'/* b */,\n1);\n", "#1=IFCWALL('a',1);\n"},
        AcceptedCase{"a comma before ')'", "#1=IFCWALL(1,2,);\n", "#1=IFCWALL(1,2);\n"},
        AcceptedCase{"arguments without a comma between", "#1=IFCWALL('a''b' 'c'#3);\n",
            "#1=IFCWALL('a''b','c',#3);\n"},
        AcceptedCase{"a reference without digits names id 0", "#1=IFCWALL(#abc,1);\n", "#1=IFCWALL(#0,1);\n"},
        AcceptedCase{"reals", "#1=IFCWALL(1.5E-05,2.,0.25,1e3,-0.,12.5e-1);\n",
            "#1=IFCWALL(1.5E-05,2.,0.25,1000.,-0.,1.25);\n"},
        AcceptedCase{"inf, bare and typed", "#1=IFCWALL(IFCREAL(inf),inf);\n", "#1=IFCWALL(IFCREAL(inf),inf);\n"},
        AcceptedCase{"strings keep their encoded form", "#1=IFCWALL('\\X2\\00E4\\X0\\ it''s \\\\ \\'');\n",
            "#1=IFCWALL('\\X2\\00E4\\X0\\ it''s \\\\ \\'');\n"},
        AcceptedCase{"a string across lines", "#1=IFCWALL('a\nb');\n", "#1=IFCWALL('a\nb');\n"},
        AcceptedCase{"a complex instance keeps its own form",
            "#1=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT()IFCLENGTHUNIT());\n",
            "#1=(IFCNAMEDUNIT(*,.LENGTHUNIT.)IFCSIUNIT()IFCLENGTHUNIT());\n"},
        AcceptedCase{"a record without a name and plain arguments keeps its commas", "#1=(1,2);\n",
            "#1=(1,2);\n"},
        AcceptedCase{"ids above 2^31", "#3000000000=IFCWALL(#4000000000,-9000000000);\n",
            "#3000000000=IFCWALL(#4000000000,-9000000000);\n"},
        AcceptedCase{"lists nested 64 levels deep", std::string("#1=IFCWALL(") + std::string(63, '(') + std::string(63, ')') + ");\n",
            std::string("#1=IFCWALL(") + std::string(63, '(') + std::string(63, ')') + ");\n"}};
    // The exception is caught inside the loop, so a row that is refused is reported under its
    // reason and the remaining rows still run.
    for (const AcceptedCase& row : table) {
        SCOPED_TRACE(row.reason);
        try {
            StepFile file = ReadStepText(IfcText(row.data));
            // Compares the data lines alone, which keeps the header and the framing that IfcText
            // adds out of the expected text.
            EXPECT_EQ(DataLines(Written(file)), row.written);
        } catch (const KXException& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// Covers what may be missing or doubled around the records. Only a second data section is refused,
// in the failure table; a second header section adds its records to those of the first.
TEST(StepRead, AcceptsTheFramingForms)
{
    const std::string data = "#1=IFCWALL(1);\n";
    // A comment before the first word; two header sections; no END-ISO-10303-21.
    StepFile file = ReadStepText("/* exported */ ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\nENDSEC;\n"
                                 "HEADER;\nFILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
        + data + "ENDSEC;\n");
    // One record from each of the two header sections.
    EXPECT_EQ(file.GetHeaderRecords().size(), 2u);
    EXPECT_EQ(file.GetFileSchema(), "IFC4");
    // The trailer is the text after the end line, so without that line it is empty.
    EXPECT_EQ(file.GetTrailer(), "");
    EXPECT_EQ(DataLines(Written(file)), "#1=IFCWALL(1);\n");
    // The input may end inside a section, and after the last record's ')'.
    EXPECT_EQ(ReadStepText(std::string(Start) + data).GetRecordCount(), 1u);
    // The record counts as soon as its ')' is read; the input may end where the ';' is due. The
    // failure table shows the contrast: any other character there is a fault.
    StepFile withoutLastSemicolon = ReadStepText(std::string(Start) + data + "#2=IFCWALL(2)");
    EXPECT_EQ(DataLines(Written(withoutLastSemicolon)), "#1=IFCWALL(1);\n#2=IFCWALL(2);\n");
    // A byte 0xFF ends reading like the end of the input.
    EXPECT_EQ(ReadStepText(std::string(Start) + "#1=IFCWALL(1)\xFF#2=IFCWALL(2);").GetRecordCount(), 1u);
}

// A truncated text may still load without an exception, so a caller that needs the whole model has
// to ask IsComplete as well.
TEST(StepRead, TellsWhetherTheEndLineWasRead)
{
    // Ends right after the data section, so adding the end line is the one difference between the
    // complete and the first incomplete case.
    const std::string whole = std::string(Start) + "#1=IFCWALL(1);\nENDSEC;\n";
    EXPECT_TRUE(ReadStepText(whole + "END-ISO-10303-21;\n").IsComplete());
    // Cut short after the data section, inside it, and inside a record.
    EXPECT_FALSE(ReadStepText(whole).IsComplete());
    EXPECT_FALSE(ReadStepText(std::string(Start) + "#1=IFCWALL(1);\n").IsComplete());
    EXPECT_FALSE(ReadStepText(std::string(Start) + "#1=IFCWALL(1)").IsComplete());
    // A model made in memory is whole.
    EXPECT_TRUE(StepFile().IsComplete());
}

// Shows which field holds the value for each kind: text for strings, constants and type names,
// integer for integers and references, real for reals, and items for lists and typed values.
TEST(StepRead, BuildsTheArgumentTree)
{
    StepFile file = ReadStepText(IfcText("#7=IFCWALL('it''s',-3,2.5,.T.,#12,(1,$),IFCLABEL('x'),*);\n"));
    const StepRecord* record = file.FindRecordByRef(7);
    // ASSERT, because the lines below go through the pointer.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->id, 7);
    EXPECT_EQ(record->name, "IFCWALL");
    // This 7 is a line number and not the id, so it moves if IfcText puts another number of lines
    // before the data.
    EXPECT_EQ(record->line, 7); // the line where reading the record began
    const std::vector<StepArgument>& arguments = record->arguments;
    ASSERT_EQ(arguments.size(), 8u);
    EXPECT_EQ(arguments[0].kind, StepArgument::EString);
    // The text keeps the stored form with the apostrophe doubled; decoding happens in
    // GetUnescapedStringValue, which also gives a wide string.
    EXPECT_EQ(arguments[0].text, "it''s");
    EXPECT_EQ(arguments[0].GetUnescapedStringValue(), L"it's");
    EXPECT_EQ(arguments[1].kind, StepArgument::EInteger);
    EXPECT_EQ(arguments[1].integer, -3);
    EXPECT_EQ(arguments[2].kind, StepArgument::EReal);
    // Compared exactly, which is sound because 2.5 has an exact binary form.
    EXPECT_EQ(arguments[2].real, 2.5);
    EXPECT_EQ(arguments[3].kind, StepArgument::EConstant);
    // The dots around .T. are not part of the text.
    EXPECT_EQ(arguments[3].text, "T");
    EXPECT_EQ(arguments[4].kind, StepArgument::EReference);
    EXPECT_EQ(arguments[4].integer, 12);
    ASSERT_EQ(arguments[5].kind, StepArgument::EList);
    ASSERT_EQ(arguments[5].items.size(), 2u);
    // $ reads as EUndefined, while the * at the end of the record reads as EOmitted; the two must
    // stay apart to be written back as they were.
    EXPECT_EQ(arguments[5].items[1].kind, StepArgument::EUndefined);
    ASSERT_EQ(arguments[6].kind, StepArgument::ETyped);
    EXPECT_EQ(arguments[6].text, "IFCLABEL");
    ASSERT_EQ(arguments[6].items.size(), 1u);
    EXPECT_EQ(arguments[6].items[0].text, "x");
    EXPECT_EQ(arguments[7].kind, StepArgument::EOmitted);
}

// The blanks inside the parentheses matter: inf has to be recognised as a value after white space
// is skipped, and not as the name of a typed value, which would need a '('.
TEST(StepRead, ReadsInfinityAsAReal)
{
    StepFile file = ReadStepText(IfcText("#1=IFCWALL(IFCREAL( inf ));\n"));
    // Refers into the file, which is therefore kept in a variable instead of being a temporary.
    const StepArgument& typed = file.FindRecordByRef(1)->arguments[0];
    ASSERT_EQ(typed.items.size(), 1u);
    EXPECT_EQ(typed.items[0].kind, StepArgument::EReal);
    // std::isinf is also true for negative infinity, hence the second condition.
    EXPECT_TRUE(std::isinf(typed.items[0].real) && typed.items[0].real > 0);
}

// FILE_NAME gives the file name from its first argument and the originating system from its sixth,
// both decoded. The schema may be a bare string or the first item of a list, and a later
// FILE_SCHEMA record replaces the value of an earlier one.
TEST(StepRead, InterpretsTheHeader)
{
    StepFile file = ReadStepText("ISO-10303-21;\nHEADER;\nFILE_NAME('W\\X2\\00E4\\X0\\nde.ifc','t',(''),(''),'p',"
                                 "'ArchiCAD \\X2\\00E4\\X0\\','');\nFILE_SCHEMA('IFC2X3');\nFILE_SCHEMA(('IFC4','X'));\n"
                                 "ENDSEC;\nEND-ISO-10303-21;\r\n");
    EXPECT_EQ(file.GetFileName(), L"W\u00e4nde.ifc");
    EXPECT_EQ(file.GetOriginatingSystem(), L"ArchiCAD \u00e4");
    EXPECT_EQ(file.GetFileSchema(), "IFC4"); // the first item of the later record
    // What follows the ';' of the end line is kept as it stands, line break included.
    EXPECT_EQ(file.GetTrailer(), "\r\n");
    EXPECT_EQ(ReadStepText("ISO-10303-21;\nHEADER;\nFILE_SCHEMA('IFC2X3');\nFILE_NAME('a');\nENDSEC;\n")
                  .GetFileSchema(),
        "IFC2X3");
    // FILE_SCHEMA has no argument and FILE_NAME has five, one short of the originating system.
    // Both values must come out empty without an access past the end of the arguments, and the
    // name must still be read.
    StepFile short_ = ReadStepText("ISO-10303-21;\nHEADER;\nFILE_SCHEMA();\nFILE_NAME('a',1,2,3,4);\nENDSEC;\n");
    EXPECT_EQ(short_.GetFileSchema(), "");
    EXPECT_EQ(short_.GetFileName(), L"a");
    EXPECT_EQ(short_.GetOriginatingSystem(), L"");
}

TEST(StepRead, ReadsFromItsPath)
{
    korvex::test::TempDir dir;
    korvex::test::WriteFile(dir / "model.ifc", IfcText("#1=IFCWALL(1);\n"));
    StepFile file(korvex::test::WidePath(dir / "model.ifc"));
    EXPECT_EQ(file.GetPath(), korvex::test::WidePath(dir / "model.ifc"));
    EXPECT_EQ(file.GetRecordCount(), 1u);
    // The constructor does the reading, so a path that does not exist already fails there.
    EXPECT_THROW({ StepFile missing(korvex::test::WidePath(dir / "missing.ifc")); }, KXException);
}

// Ids run from 1 to count without gaps. A record takes about 65 bytes, so 3000 of them make
// roughly 190 kB and one per mille spans about three records. That gives the listener plenty of
// reports.
std::string ManyRecords(int count)
{
    std::string data;
    for (int id = 1; id <= count; ++id)
        data += "#" + std::to_string(id) + "=IFCPROPERTYSINGLEVALUE('Name " + std::to_string(id)
            + "',$,IFCLABEL('value'),$);\n";
    return IfcText(data);
}

// A report holds the bytes read so far, the size of the whole text, and 0.
TEST(StepRead, ReportsTheBytesReadOncePerMille)
{
    const std::string text = ManyRecords(3000);
    ProgressLog listener;
    ReadStepText(text, &listener);
    // ASSERT, as the loop would check nothing and back() would be undefined on an empty list.
    ASSERT_GT(listener.reports.size(), 10u);
    for (size_t index = 0; index < listener.reports.size(); ++index) {
        EXPECT_EQ(listener.reports[index][1], static_cast<double>(text.size()));
        EXPECT_EQ(listener.reports[index][2], 0.0);
        if (index > 0) {
            // Strictly greater: the same position may not be reported twice.
            EXPECT_GT(listener.reports[index][0], listener.reports[index - 1][0]);
        }
    }
    // The last report has to reach the full size, or a progress display would stop short of its
    // end.
    EXPECT_EQ(listener.reports.back()[0], static_cast<double>(text.size()));

    CKXDummyProgressListener unwatched;
    ReadStepText(text, &unwatched);
    // Despite the name of the getter, the value is the byte count last reported and not a number
    // up to 100.
    EXPECT_EQ(unwatched.GetCurrentProgressPercentage(), static_cast<double>(text.size()));
}

// The log asks to cancel at its third report, which has to surface as an exception with the
// Aborted code.
TEST(StepRead, CancelsWhenTheListenerSaysSo)
{
    ProgressLog listener(3);
    try {
        ReadStepText(ManyRecords(3000), &listener);
        FAIL() << "reading went on";
    } catch (const KXException& error) {
        EXPECT_EQ(error.GetErrorCode(), StepCodes::Aborted);
        EXPECT_STREQ(error.what(), "Aborted");
    }
    // Exactly three reports, so the reader stopped at the refusal and did not report again on its
    // way out.
    EXPECT_EQ(listener.reports.size(), 3u);
}

} // namespace
