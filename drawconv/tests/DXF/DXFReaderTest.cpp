/*
 * Writes DXF text to a temporary folder, reads it with CDXFReader and checks what comes out at two
 * depths. ReadFileToSections stops at the raw (code, value) pairs of each section, while
 * ReadDxfToDocument goes on to the elements of a CACDocument. The input is built from pair lists
 * that DxfText turns into file text, or spelled out byte by byte where the odd form is the point.
 * A RecordingConverter shows which records reached conversion, and a ProgressLog what was reported
 * and whether a cancel was obeyed. The generated large drawings exercise the growth and the early
 * release of the reader's memory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Config/KXLogger.h"
#include "DXF/DXFReader.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "support/DxfGroups.h"
#include "support/ProgressLog.h"
#include "support/RecordingConverter.h"
#include "support/TempDir.h"

namespace {

using namespace std::string_literals;
using korvex::test::Concat;
using korvex::test::DxfPairs;
using korvex::test::DxfText;
using korvex::test::InSection;
using korvex::test::ProgressLog;
using korvex::test::RecordingConverter;
using korvex::test::TempDir;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// Six pairs, thus twelve lines of file text. The row numbers expected in the tests below count on
// this length.
const DxfPairs kLine{{0, "LINE"}, {8, "0"}, {10, "1.5"}, {20, "2"}, {11, "3"}, {21, "4"}};

// (code, value) of every pair of one section.
DxfPairs SectionPairs(const TDXFSections& sections, int section)
{
    // Copies the values, so the lists compare by content and not by pointer. A value must not be
    // null here, which rules out a list whose beginning was given back with ReleaseBefore.
    DxfPairs pairs;
    for (const TDXFPair& pair : sections.pairs[section])
        pairs.push_back({pair.code, pair.value});
    return pairs;
}

class DXFReaderTest : public testing::Test {
protected:
    // Calls without a name write to the same drawing.dxf, so a test that needs two files side by
    // side has to name one of them.
    std::wstring Write(const std::string& bytes, const std::string& name = "drawing.dxf")
    {
        WriteFile(m_dir / name, bytes);
        return WidePath(m_dir / name);
    }

    // Belongs to the fixture object, which googletest makes anew for each test, so tests do not
    // see each other's files.
    TempDir m_dir{"korvex-dxf"};
};

struct SectionCase {
    const char* what;
    std::string file;
    DxfPairs entities;   // what the ENTITIES list must hold
    // Empty unless a case sets it, so the cases about ENTITIES also check that nothing lands in
    // TABLES.
    DxfPairs tables = {}; // and the TABLES list
};

TEST_F(DXFReaderTest, SectionsOfHandWrittenFiles)
{
    const std::string lineFile = DxfText(Concat({InSection("ENTITIES", kLine), {{0, "EOF"}}}));
    // The cases fix the tolerances of the reader. A code is the number at the start of its line,
    // so " 8 trailing" is 8 and "+0" is 0. Keywords and section names count by their beginning:
    // "SECTIONS" opens a section, but blanks in front prevent it. A section ends with ENDSEC or
    // with the file, and a code without a value line is dropped. Nothing after EOF is read. A
    // value ends at its first NUL, so "LI", NUL, "NE" reads as "LI".
    const std::vector<SectionCase> cases = {
        {"LF line ends", lineFile, kLine},
        {"CR LF line ends", DxfText(Concat({InSection("ENTITIES", kLine), {{0, "EOF"}}}), "\r\n"), kLine},
        {"CR line ends", DxfText(Concat({InSection("ENTITIES", kLine), {{0, "EOF"}}}), "\r"), kLine},
        {"codes with blanks and signs", "0\nSECTION\n   2\nENTITIES\n  +0\nLINE\n 8 trailing\n0\n0\nENDSEC\n0\nEOF\n",
            {{0, "LINE"}, {8, "0"}}},
        {"blanks before SECTION open nothing", DxfText({{0, "  SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}}),
            {}},
        {"blanks after the section name", DxfText(Concat({InSection("ENTITIES  ", kLine)})), kLine},
        {"SECTIONS opens a section", DxfText({{0, "SECTIONS"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}}),
            {{0, "LINE"}}},
        {"two ENTITIES sections share one list",
            DxfText(Concat({InSection("ENTITIES", {{0, "LINE"}}), InSection("ENTITIES", {{0, "ARC"}}), {{0, "EOF"}}})),
            {{0, "LINE"}, {0, "ARC"}}},
        {"SECTION without a 2 is not stored",
            DxfText(Concat({{{0, "SECTION"}, {3, "ENTITIES"}, {0, "LINE"}, {0, "ENDSEC"}}, InSection("ENTITIES", kLine)})),
            kLine},
        {"no ENDSEC and no EOF", DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {8, "0"}}),
            {{0, "LINE"}, {8, "0"}}},
        {"trash after EOF", lineFile + "  0\nSECTION\n  2\nENTITIES\n  0\nARC\n\x01\x02garbage", kLine},
        {"file ending inside a pair", DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}}) + "  8\n", {{0, "LINE"}}},
        {"a last line without its line end", DxfText({{0, "SECTION"}, {2, "ENTITIES"}}) + "  0\nLINE", {{0, "LINE"}}},
        {"empty file", "", {}},
        {"HEADER only", DxfText(Concat({InSection("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}}), {{0, "EOF"}}})), {}},
        {"TABLES and ENTITIES",
            DxfText(Concat({InSection("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "ENDTAB"}}), InSection("ENTITIES", kLine)})),
            kLine, {{0, "TABLE"}, {2, "LAYER"}, {0, "ENDTAB"}}},
        {"NUL bytes inside values", DxfText({{0, "SECTION"}, {2, "ENTITIES"}, {0, std::string("LI\0NE", 5)}}),
            {{0, "LI"}}},
    };
    // EXPECT lets the remaining cases run after a failure, and c.what names the one that failed.
    // The sections are new for each case, so no pairs are left from the case before.
    for (const SectionCase& c : cases) {
        TDXFSections sections;
        EXPECT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(c.file), sections, nullptr)) << c.what;
        EXPECT_EQ(c.entities, SectionPairs(sections, DXFSection::Entities)) << c.what;
        EXPECT_EQ(c.tables, SectionPairs(sections, DXFSection::Tables)) << c.what;
    }
}

TEST_F(DXFReaderTest, PairsKnowTheLineOfTheirValue)
{
    TDXFSections sections;
    // With CR alone as line end, so the count must not depend on LF.
    ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(DxfText(InSection("ENTITIES", kLine), "\r")), sections, nullptr));
    const auto& pairs = sections.pairs[DXFSection::Entities];
    ASSERT_EQ(kLine.size(), pairs.size());
    EXPECT_EQ(6, pairs[0].lineNumber);
    EXPECT_EQ(16, pairs[5].lineNumber);
}

// Files of many short pairs: the file's bytes and the ENTITIES list take blocks
// of their own (2 MB and more), and the list outgrows what was reserved for it
// from the file size, so it moves to ever larger blocks while it is filled.
TEST_F(DXFReaderTest, LargeFileWithShortPairsKeepsEveryPair)
{
    // Each pair takes four bytes, for instance "8", a line end, a digit and a line end, so the
    // section alone has 2,400,000 bytes.
    constexpr int kPairs = 600000;
    std::string file = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < kPairs; ++i)
        file += i % 3 == 0 ? "0\nL\n" : "8\n" + std::to_string(i % 10) + "\n";
    file += "0\nENDSEC\n0\nSECTION\n2\nOBJECTS\n0\nX\n0\nENDSEC\n0\nEOF\n";
    TDXFSections sections;
    ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(file), sections, nullptr));
    const auto& pairs = sections.pairs[DXFSection::Entities];
    ASSERT_EQ(static_cast<size_t>(kPairs), pairs.size());
    // Samples from the start, the middle and the end; a mistake in moving the list to a larger
    // block would show in one of these regions or in the size above.
    for (int i : {0, 1, 2, kPairs / 2, kPairs - 2, kPairs - 1}) {
        const std::string expected = i % 3 == 0 ? "L" : std::to_string(i % 10);
        EXPECT_EQ(i % 3 == 0 ? 0 : 8, pairs[i].code) << i;
        EXPECT_EQ(expected, pairs[i].value) << i;
        EXPECT_EQ(4 + 2 * (i + 1), pairs[i].lineNumber) << i;
    }
    // The small section behind the large one must be complete too, so the reader has to find its
    // way on after the list has grown.
    EXPECT_EQ(DxfPairs({{0, "X"}}), SectionPairs(sections, DXFSection::Objects));

    // A second read into the same sections starts from empty lists.
    ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(file), sections, nullptr));
    // Lists that were not emptied would hold 1200000 pairs here.
    EXPECT_EQ(static_cast<size_t>(kPairs), sections.pairs[DXFSection::Entities].size());
}

TEST_F(DXFReaderTest, UnknownSectionIsLoggedAndLaterSectionsRead)
{
    // The unknown section stands in front, so that its pairs would show up if they were stored and
    // a reader that gave up on it would miss the ENTITIES.
    const std::string file = DxfText(Concat({InSection("ACDSDATA", {{0, "ACDSSCHEMA"}, {90, "0"}}),
        InSection("ENTITIES", kLine), {{0, "EOF"}}}));
    TDXFSections sections;
    EXPECT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(file), sections, nullptr));
    EXPECT_EQ(kLine, SectionPairs(sections, DXFSection::Entities));
    // Looks through all lists, because pairs of the unknown section could also end up under a
    // wrong index.
    for (const auto& list : sections.pairs)
        for (const TDXFPair& pair : list)
            EXPECT_STRNE("ACDSSCHEMA", pair.value);
    // The message can be looked up only when logging to the console is on. The -1 in it is what
    // GetSectionIndex gives for an unknown name.
    if (CKXLogger::IsLogToConsoleEnabled(true)) {
        EXPECT_NE(std::wstring::npos, CKXLogger::GetConsoleText().find(L"DXFReader found unknown section: -1"));
    }
}

TEST_F(DXFReaderTest, SectionNumbersCompareTheNameOnly)
{
    // A known name has to stand at the very start, in capitals; what follows it is ignored, so
    // "TABLESX" is 2 while " ENTITIES" and "entities" are -1. The numbers are the indices into
    // TDXFSections::pairs.
    const std::vector<std::pair<const char*, int>> cases = {{"HEADER", 0}, {"CLASSES", 1}, {"TABLES", 2},
        {"BLOCKS", 3}, {"ENTITIES", 4}, {"OBJECTS", 5}, {"THUMBNAILIMAGE", 6}, {"ENTITIES  ", 4}, {"TABLESX", 2},
        {" ENTITIES", -1}, {"ACDSDATA", -1}, {"", -1}, {"entities", -1}};
    for (const auto& [name, index] : cases)
        EXPECT_EQ(index, CDXFReader::GetSectionIndex(name)) << name;
}

TEST_F(DXFReaderTest, MissingFileFolderAndBinaryDxfAreRefused)
{
    CACDocument document(L"plan.dxf");
    // One reader serves all four calls, so a refused file must leave nothing behind in it that
    // spoils the next read.
    CDXFReader reader;
    EXPECT_EQ(kDxfCannotOpen, reader.ReadDxfToDocument(WidePath(m_dir / "missing.dxf"), document, nullptr));
    // A folder exists but cannot be read as a file, and must give the same code as a missing path.
    EXPECT_EQ(kDxfCannotOpen, reader.ReadDxfToDocument(WidePath(m_dir.Path()), document, nullptr));
    // The s suffix makes this a std::string with its full length. As a plain literal it would be
    // cut at the first NUL, right after the 0x1a byte.
    const std::string binary = "AutoCAD Binary DXF\r\n\x1a\0\0\0\0SECTION"s;
    EXPECT_EQ(kDxfBinary, reader.ReadDxfToDocument(Write(binary, "binary.dxf"), document, nullptr));
    if (CKXLogger::IsLogToConsoleEnabled(true)) {
        EXPECT_NE(std::wstring::npos, CKXLogger::GetConsoleText().find(L"DXFReader cannot read binary DXF: "));
    }
    EXPECT_TRUE(document.ownedElements.empty());
    // The sentinel's text without its last bytes is an ordinary (empty) text file.
    EXPECT_EQ(kDxfRead, reader.ReadDxfToDocument(Write("AutoCAD Binary DXF\r\n", "text.dxf"), document, nullptr));
}

TEST_F(DXFReaderTest, ObjectsBeginAtEveryCodeZero)
{
    const korvex::test::GroupList pairs{{5, "orphan"}, {0, "LINE"}, {8, "0"}, {0, "ARC"}, {0, "CIRCLE"}, {40, "1"}};
    TDXFObjectList objects;
    CDXFReader::SplitIntoObjects(pairs, objects, nullptr);
    // The pair in front of the first code 0 forms an object of its own, so the four are the
    // orphan, LINE with its layer, ARC alone, and CIRCLE with its radius.
    ASSERT_EQ(4u, objects.size());
    EXPECT_EQ(1u, objects[0].size());
    EXPECT_STREQ("LINE", objects[1].front().value);
    EXPECT_EQ(2u, objects[1].size());
    EXPECT_EQ(1u, objects[2].size());
    EXPECT_EQ(2u, objects[3].size());

    // Emptied first, so that the check below speaks about this call and not about the objects of
    // the previous one.
    objects.clear();
    CDXFReader::SplitIntoObjects(TDXFGroups(), objects, nullptr);
    EXPECT_TRUE(objects.empty());
}

// A drawing of `count` LINEs in one ENTITIES section.
std::string ManyLines(int count)
{
    // All lines are alike, which is enough for tests that look at counts, rows and progress;
    // NumberedLines makes lines that can be told apart.
    DxfPairs lines;
    for (int i = 0; i < count; ++i)
        lines.insert(lines.end(), kLine.begin(), kLine.end());
    return DxfText(Concat({InSection("ENTITIES", lines), {{0, "EOF"}}}));
}

TEST_F(DXFReaderTest, ProgressCoversTheTwelveUnitsAndTwoReadsReportAlike)
{
    const std::wstring path = Write(ManyLines(3000));
    RecordingConverter converter;
    std::vector<std::vector<std::vector<double>>> runs;
    for (int run = 0; run < 2; ++run) {
        // A new document and a new log per run, while the converter is shared, so the element
        // count is that of one run.
        CACDocument document(L"plan.dxf");
        ProgressLog progress;
        ASSERT_EQ(kDxfRead, CDXFReader(converter).ReadDxfToDocument(path, document, &progress));
        EXPECT_EQ(3000u, document.elements.size());
        runs.push_back(progress.reports);
    }
    // Two reads of one file must report the same values, so the reports may depend on the content
    // but not on elapsed time.
    EXPECT_EQ(runs[0], runs[1]);
    ASSERT_FALSE(runs[0].empty());
    // A report is a pair of position and total, and the total stays at 100.
    for (const auto& report : runs[0]) {
        EXPECT_GE(report[0], 0.0);
        EXPECT_LE(report[0], 100.0);
        EXPECT_EQ(100.0, report[1]);
    }
    // The file takes half of the work: its reports stay below 50 %; the later
    // stages begin at 50 % (tables), 7/12 (entities) and 10/12 (line types).
    EXPECT_LT(runs[0].front()[0], 50.0);
    // The last report marks the start of the last stage, so it is 83.33 and not 100. The 100.0 in
    // front makes the whole expression floating point; 10 / 12 by itself would be 0.
    EXPECT_NEAR(100.0 * 10 / 12, runs[0].back()[0], 1e-9);
}

TEST_F(DXFReaderTest, CancelWhileReadingLeavesTheDocumentUntouched)
{
    const std::wstring path = Write(ManyLines(3000));
    RecordingConverter converter;
    CACDocument document(L"plan.dxf");
    // The argument makes the log cancel at its first report. Reading the file comes first in the
    // work, so the cancel falls before anything is converted: one report, no converter call and no
    // element.
    ProgressLog progress(1);
    EXPECT_EQ(kDxfCancelled, CDXFReader(converter).ReadDxfToDocument(path, document, &progress));
    EXPECT_EQ(1u, progress.reports.size());
    EXPECT_TRUE(document.ownedElements.empty());
    EXPECT_TRUE(document.elements.empty());
    EXPECT_TRUE(converter.calls.empty());
}

TEST_F(DXFReaderTest, WithoutListenerNothingIsReportedAndEntitiesReachTheDocument)
{
    RecordingConverter converter;
    CACDocument document(L"plan.dxf");
    ASSERT_EQ(kDxfRead, CDXFReader(converter).ReadDxfToDocument(Write(ManyLines(2)), document, nullptr));
    ASSERT_EQ(2u, document.elements.size());
    EXPECT_NE(nullptr, dynamic_cast<CACLine*>(document.elements[0]));
    EXPECT_EQ(6, document.elements[0]->GetParsedPositionRow());
    EXPECT_EQ(1, document.elements[0]->GetParsedPositionColumn());
}

// A drawing large enough for its bytes and pairs to lie in blocks of their own:
// BLOCKS before the entities and OBJECTS after them, `count` LINEs whose start x
// is their number.
std::string NumberedLines(int count)
{
    // The start x is the number of the line, so a lost, doubled or misplaced entity can be
    // recognised by its value.
    DxfPairs lines;
    for (int i = 0; i < count; ++i)
        lines.insert(lines.end(), {{0, "LINE"}, {8, "0"}, {10, std::to_string(i)}, {20, "2"}, {11, "3"}, {21, "4"}});
    return DxfText(Concat({InSection("BLOCKS", {{0, "BLOCK"}, {2, "first"}, {0, "ENDBLK"}}),
        InSection("ENTITIES", lines), InSection("OBJECTS", {{0, "DICTIONARY"}, {3, "last"}}), {{0, "EOF"}}}));
}

// What a stage is done with is given back in whole huge pages: the pairs and the
// text before the given pair read as zeros, while that pair, the ones after it and
// the other sections keep their values.
TEST_F(DXFReaderTest, ReleasedPairsAndTextLieBeforeTheGivenPair)
{
    // At six pairs per line this makes 1,800,000 pairs, enough for whole huge pages to lie before
    // the pair that is released up to.
    constexpr int kLines = 300000;
    TDXFSections sections;
    ASSERT_EQ(kDxfRead, CDXFReader::ReadFileToSections(Write(NumberedLines(kLines)), sections, nullptr));
    const TDXFPairList& pairs = sections.pairs[DXFSection::Entities];
    ASSERT_EQ(6u * kLines, pairs.size());
    // Index 1,350,000 is a multiple of 6 and so the first pair of a LINE, which the loop below
    // relies on when it steps by 6.
    const size_t next = pairs.size() * 3 / 4;
    // A copy, because it has to be compared with the pair after the release.
    const std::string nextValue = pairs[next].value;
    // Deliberately the bare pointer: it leads into the file's text, and reading through it after
    // the release shows that the text was zeroed and not just the pairs.
    const char* earlyValue = pairs[pairs.size() / 2].value;

    sections.ReleaseBefore(DXFSection::Entities, pairs[next]);
    EXPECT_EQ(nullptr, pairs[0].value);
    EXPECT_EQ(0, pairs[0].code);
    EXPECT_STREQ("", earlyValue);
    EXPECT_EQ(nextValue, pairs[next].value);
    for (size_t i = next; i < pairs.size(); i += 6)
        ASSERT_EQ("LINE"s, pairs[i].value) << i;
    // Fourth from the end is the code 10 pair of the last LINE, after which 20, 11 and 21 follow,
    // so it holds 299999.
    EXPECT_EQ(std::to_string(kLines - 1), pairs[pairs.size() - 4].value);
    // These sections lie before and behind the entities in the file. Their text must survive
    // although BLOCKS comes earlier than the released part.
    EXPECT_EQ(DxfPairs({{0, "BLOCK"}, {2, "first"}, {0, "ENDBLK"}}), SectionPairs(sections, DXFSection::Blocks));
    EXPECT_EQ(DxfPairs({{0, "DICTIONARY"}, {3, "last"}}), SectionPairs(sections, DXFSection::Objects));

    // Again up to the same pair, and up to an earlier one: nothing more is given back.
    sections.ReleaseBefore(DXFSection::Entities, pairs[next]);
    // This pair sits next to pairs[0] in the part already given back, so the call has to cope with
    // a pair that itself reads as zeros.
    sections.ReleaseBefore(DXFSection::Entities, pairs[6]);
    EXPECT_EQ(nextValue, pairs[next].value);
}

// The whole read gives the entities' memory back as its walk passes it: every
// element still gets what its entity says.
TEST_F(DXFReaderTest, LargeDrawingIsReadWholeWhileItsMemoryIsGivenBack)
{
    constexpr int kLines = 100000;
    CACDocument document(L"plan.dxf");
    ASSERT_EQ(kDxfRead, CDXFReader().ReadDxfToDocument(Write(NumberedLines(kLines)), document, nullptr));
    ASSERT_EQ(static_cast<size_t>(kLines), document.elements.size());
    // ASSERT stops at the first wrong line, which keeps one shift from producing a message for
    // each of the 100000 lines.
    for (int i = 0; i < kLines; ++i) {
        const auto* line = dynamic_cast<const CACLine*>(document.elements[i]);
        ASSERT_NE(nullptr, line) << i;
        // Exact comparison is right here, as whole numbers of this size have an exact double.
        ASSERT_EQ(static_cast<double>(i), line->start.x) << i;
        ASSERT_EQ(4.0, line->end.y) << i;
        ASSERT_EQ(L"0", line->layerName) << i;
        ASSERT_EQ(18 + 12 * i, line->GetParsedPositionRow()) << i;
    }
}

// Hostile files: each must come back with its code, in bounded time, without a
// sanitizer report.
TEST_F(DXFReaderTest, HostileFiles)
{
    const std::string longValue(10 * 1024 * 1024, 'A');
    struct Hostile {
        const char* what;
        std::string bytes;
        // The expected return code. Apart from the binary file it is kDxfRead, so absurd values
        // inside a text file are no reason to refuse it.
        int result;
    };
    // The numbers lie just past or far past what their types hold: 2147483648 is one more than a
    // 32-bit int can take, 4294967296 is 2^32, the twenty nines exceed 64 bits, and 1e999 is
    // beyond double. The literals with embedded NULs need the s suffix to keep their length.
    const std::vector<Hostile> cases = {
        {"binary DXF", "AutoCAD Binary DXF\r\n\x1a\0"s + std::string(100, '\xff'), kDxfBinary},
        {"no TABLES", DxfText(Concat({InSection("ENTITIES", kLine), {{0, "EOF"}}})), kDxfRead},
        {"HEADER only", DxfText(Concat({InSection("HEADER", {{9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}), {{0, "EOF"}}})),
            kDxfRead},
        {"a 10 MB value line", DxfText(InSection("ENTITIES", {{0, "TEXT"}, {1, longValue}})), kDxfRead},
        {"NUL bytes", "  0\0\nSECTION\n  2\nENTITIES\n\0\0\0\n\0\n"s, kDxfRead},
        {"counts of 2^31",
            DxfText(InSection("ENTITIES", {{0, "SPLINE"}, {72, "2147483648"}, {73, "4294967296"}, {0, "LWPOLYLINE"},
                {90, "2147483648"}, {0, "TEXT"}, {1, "x"}, {72, "99999999999999999999"}, {2147483647, "9"}})),
            kDxfRead},
        {"NaN and 1e308 coordinates",
            DxfText(InSection("ENTITIES", {{0, "LINE"}, {10, "nan"}, {20, "1e308"}, {11, "-inf"}, {21, "1e999"},
                {0, "CIRCLE"}, {10, "1e308"}, {230, "nan"}, {10, "1e308"}, {40, "nan"}, {420, "nan"}, {62, "1e308"}})),
            kDxfRead},
        {"huge group codes", "99999999999999999999\nx\n-99999999999\nSECTION\n  0\nSECTION\n  2\nENTITIES\n", kDxfRead},
    };
    for (const Hostile& c : cases) {
        // A steady clock, because a change of the system time must not decide the test. The
        // measured span includes writing the file.
        const auto start = std::chrono::steady_clock::now();
        RecordingConverter converter;
        CACDocument document(L"hostile.dxf");
        EXPECT_EQ(c.result, CDXFReader(converter).ReadDxfToDocument(Write(c.bytes), document, nullptr)) << c.what;
        // The limit is wide, so that a slow machine or a sanitizer build passes while a loop
        // driven by one of the huge counts does not.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.what;
    }
}

} // namespace
