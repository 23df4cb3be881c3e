/*
 * Runs pieces of a signer's console output through OutputProcessor and checks the events, the
 * count of signed files, the kept text and the lists of signed and failed files. Feed returns how
 * many files were signed in the lines completed by that piece, and Finalize handles a last line
 * that has no break, so it has to follow the last piece. The local Feed helper plays such a run
 * and gathers everything into an Outcome, while Splits supplies the places to cut the text. The
 * remaining tests look at the summary, the log, very long lines and a processor without a
 * listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Config/LocalizationManager.h"
#include "Library/utils.h"
#include "Signing/OutputProcessor.h"
#include "Signing/SigningTestSupport.h"
#include "support/ScopedConfigFile.h"

namespace {

using korvex::test::RecordingListener;
using enum LocalizedStringCode;

// The part of a progress event that these tests compare. The two extra fields are left out; the
// Feed helper checks that they are empty.
struct OutputEvent {
    int code;
    std::wstring message;
    std::wstring fileName;

    bool operator==(const OutputEvent& other) const = default;
};

// googletest prints a differing event through this operator. It finds it by the namespace of
// OutputEvent, so the two have to stay together.
std::ostream& operator<<(std::ostream& out, const OutputEvent& event)
{
    return out << event.code << " [" << CUtils::WstringToStringUTF8(event.message) << "] ["
               << CUtils::WstringToStringUTF8(event.fileName) << "]";
}

// Builds the expected message. The detail keeps the blank that follows the colon in the output, so
// a detail of " x" gives the localized text, then " - ", then " x", with two blanks in a row.
std::wstring Text(LocalizedStringCode code, const std::wstring& detail = L"")
{
    return LocalizationManager::GetW(code) + (detail.empty() ? L"" : L" - " + detail);
}

// What one run produced; signedFiles is the sum of what the Feed calls and Finalize returned.
struct Outcome {
    std::vector<OutputEvent> events;
    int signedFiles = 0;
    std::wstring output;
    std::vector<SigningResultRecord> signedRecords;
    std::vector<SigningResultRecord> unsignedRecords;
};

// Feeds the output in the pieces that begin at the given offsets, then finalises.
Outcome Feed(const std::string& output, const std::vector<size_t>& cuts)
{
    RecordingListener listener;
    OutputProcessor processor(&listener);
    Outcome run;
    size_t start = 0;
    // The cuts have to be in rising order. Cuts 3 and 7 in 10 bytes give the pieces 0-2, 3-6 and
    // 7-9, the last one fed after the loop; without cuts the loop is skipped and the whole text
    // goes in at once.
    for (size_t cut : cuts) {
        run.signedFiles += processor.Feed(output.data() + start, cut - start);
        start = cut;
    }
    run.signedFiles += processor.Feed(output.data() + start, output.size() - start);
    // A text that ends without a line break still has its last line waiting here, and that line
    // may report a signed file.
    run.signedFiles += processor.Finalize();
    for (const SignerProgressEvent& event : listener.events) {
        EXPECT_TRUE(event.extra1.empty() && event.extra2.empty());
        run.events.push_back({event.code, event.message, event.fileName});
    }
    run.output = processor.GetOutput();
    run.signedRecords = processor.GetSignedFiles();
    run.unsignedRecords = processor.GetUnsignedFiles();
    return run;
}

// Every way the output can arrive: whole, cut in two at every byte, byte by byte.
std::vector<std::vector<size_t>> Splits(const std::string& output)
{
    // The single empty list means no cut at all. For 4 bytes the result is {}, {1}, {2}, {3} and
    // {1, 2, 3}, so the cuts also fall inside a marker, inside a UTF-8 character and between a
    // carriage return and its line feed.
    std::vector<std::vector<size_t>> splits{{}};
    std::vector<size_t> everyByte;
    // Starting at 1 and stopping before the size leaves no empty piece.
    for (size_t cut = 1; cut < output.size(); ++cut) {
        splits.push_back({cut});
        everyByte.push_back(cut);
    }
    splits.push_back(everyByte);
    return splits;
}

// The tail that a converted file's name carries. From "converted_plan" and these 60 characters the
// prefix and the tail are cut off, and "plan.pdf" remains.
std::string Ending60()
{
    return std::string(60, 'x');
}

// A result that is valid, qualified and time-stamped but whose subject names no chamber, so it
// brings the warning. In a raw string the double backslashes reach the JSON text, where they stand
// for single ones.
const std::string EarResult = R"(SignatureResult: {"signatureValid": true, "isQualifiedSignature": true, )"
                              R"("hasQualifiedTimestamp": true, "file": "C:\\out\\a_signed.pdf", "subject": {"O": "Jan Novák"}})";
// Written out in full, with no blank after the colon, because the comparison is exact.
const std::wstring kChamberWarningLine = L"Varování:Chybí certifikát z České komory architektů nebo inženýrů";

class OutputProcessorTest : public testing::Test {
protected:
    korvex::test::ScopedConfigFile m_config{"consoleLog=2"};
    korvex::test::ScopedSignerTexts m_texts;
};

TEST_F(OutputProcessorTest, ConsoleOutputsGiveTheirEventsHoweverTheyArrive)
{
    struct Case {
        const char* why;
        std::string output;
        std::vector<OutputEvent> events;
        int signedFiles;
    };
    // An error line is normally charged to the file of the last marker, but the "already signed"
    // line names its own file, so b.pdf appears although a.pdf is current. The Output marker sets
    // the current file without an event of its own. In the row with bytes that are not UTF-8 no
    // marker came before, so the text after the colon serves as the file name, blank included, and
    // the message has no detail.
    const Case cases[] = {
        {"a file marker, telemetry and a signed file whose path keeps its blank",
            "==========Sign:File:C:\\docs\\a.pdf==========\n==========Telemetry:started 3 files==========\n"
            "Signed and validated file at: C:\\out\\a_signed.pdf\n",
            {{50, L"", L"a.pdf"}, {90, L"started 3 files", L""},
                {0, Text(STR_PDF_SIGN_SIGNED_VALIDATED), L"a_signed.pdf"}},
            1},
        {"the error lines name the current file and carry their detail",
            "==========Sign:File:C:\\docs\\a.pdf==========\nError: The file is already signed: C:\\docs\\b.pdf\r\n"
            "Error: Access denied for output file: x\nError while copying the file: C:\\docs\\a.pdf: Access is denied.\n"
            "Error during the signing process: timeout\n",
            {{50, L"", L"a.pdf"}, {1, Text(STR_PDF_SIGN_ALREADY_SIGNED), L"b.pdf"},
                {5, Text(STR_PDF_SIGN_ACCESS_DENIED_OUTPUT, L" x"), L"a.pdf"},
                {6, Text(STR_PDF_SIGN_ACCESS_DENIED_COPY, L" Access is denied."), L"a.pdf"},
                {7, Text(STR_PDF_SIGN_ERROR_DURING_SIGNING, L" timeout"), L"a.pdf"}},
            0},
        {"a certificate not selected is 8, not 7",
            "==========Sign:File:/home/u/plan 1.pdf==========\nError during the signing process - certificate not selected",
            {{50, L"", L"plan 1.pdf"}, {8, Text(STR_PDF_SIGN_ERROR_CERT_NOT_SELECTED), L"plan 1.pdf"}}, 0},
        {"a valid signature without an EAR warns; a wrongly typed or broken result is passed over",
            "==========Sign:File:C:\\docs\\a.pdf==========\n" + EarResult + "\n"
                + R"(SignatureResult: {"signatureValid": true, "isQualifiedSignature": true, "hasQualifiedTimestamp": true, "subject": {"O": 5}})"
                + "\nSignatureResult: {broken\nSignatureResult:\r\nSigned and validated file at: C:\\out\\c.pdf",
            {{50, L"", L"a.pdf"}, {100, kChamberWarningLine, L"a_signed.pdf"},
                {0, Text(STR_PDF_SIGN_SIGNED_VALIDATED), L"c.pdf"}},
            1},
        {"a converted file's name becomes its PDF; one too short for the cut stays",
            "==========[Output:converted_plan" + Ending60() + "]==========\nError during the signing process: failed\n"
                + "==========[Output:converted_x]==========\nError during the signing process: failed\n",
            {{7, Text(STR_PDF_SIGN_ERROR_DURING_SIGNING, L" failed"), L"plan.pdf"},
                {7, Text(STR_PDF_SIGN_ERROR_DURING_SIGNING, L" failed"), L"converted_x"}},
            0},
        {"bytes that are not UTF-8 become one character each",
            "Error: Access denied for output file: \xFF\xFE.pdf\n",
            {{5, Text(STR_PDF_SIGN_ACCESS_DENIED_OUTPUT), L" \u00FF\u00FE.pdf"}}, 0},
        {"lines without anything to recognise", "plain text\n\n==========\nnothing here", {}, 0},
    };
    for (const Case& c : cases) {
        // The uncut run is checked against the table and the cut runs against the uncut one, so a
        // failure shows whether the recognition or the joining of pieces is at fault.
        const Outcome whole = Feed(c.output, {});
        EXPECT_EQ(whole.events, c.events) << c.why;
        EXPECT_EQ(whole.signedFiles, c.signedFiles) << c.why;
        for (const std::vector<size_t>& cuts : Splits(c.output)) {
            const Outcome split = Feed(c.output, cuts);
            // A fatal check, since one error in the joining would otherwise be reported again for
            // cut after cut.
            ASSERT_EQ(split.events, whole.events) << c.why << ", " << cuts.size() << " cuts from " << cuts.front();
            ASSERT_EQ(split.signedFiles, whole.signedFiles) << c.why;
            ASSERT_EQ(split.output, whole.output) << c.why;
        }
    }
}

TEST_F(OutputProcessorTest, KeepsTheOutputAndBothListsOfFiles)
{
    // The last line has no break on purpose: it is handled by Finalize, and the kept text gets a
    // line break after it all the same.
    const std::string output = "==========Sign:File:C:\\docs\\a.pdf==========\n"
                               "Signed and validated file at: C:\\out\\a_signed.pdf\n"
                               "Error: Access denied for output file: x\n"
                               "Error during the signing process - certificate not selected";
    const Outcome run = Feed(output, {});
    EXPECT_EQ(run.output, L"==========Sign:File:C:\\docs\\a.pdf==========\nSigned and validated file at: "
                          L"C:\\out\\a_signed.pdf\nError: Access denied for output file: x\nError during the signing "
                          L"process - certificate not selected\n");
    ASSERT_EQ(run.signedRecords.size(), 1u);
    // The path is kept as it stands after the colon, with its blank; the file name is just the
    // last part of the path.
    EXPECT_EQ(run.signedRecords[0].path, L" C:\\out\\a_signed.pdf");
    EXPECT_EQ(run.signedRecords[0].fileName, L"a_signed.pdf");
    EXPECT_EQ(run.signedRecords[0].code, 0);
    ASSERT_EQ(run.unsignedRecords.size(), 2u);
    // The line itself names "x", but the record takes the path from the last file marker.
    EXPECT_EQ(run.unsignedRecords[0].path, L"C:\\docs\\a.pdf");
    EXPECT_EQ(run.unsignedRecords[0].message, Text(STR_PDF_SIGN_ACCESS_DENIED_OUTPUT, L" x"));
    EXPECT_EQ(run.unsignedRecords[1].code, 8);
}

TEST_F(OutputProcessorTest, FinalizeProcessesTheLastLineOnce)
{
    RecordingListener listener;
    OutputProcessor processor(&listener);
    const std::string text = "Signed and validated file at: /out/a.pdf";
    // No line break has arrived, so the line is still waiting and nothing is counted or reported.
    EXPECT_EQ(processor.Feed(text.data(), text.size()), 0);
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(processor.Finalize(), 1);
    // The first call has used up the waiting line. A second one must not report the file, count it
    // or add it to the output again.
    EXPECT_EQ(processor.Finalize(), 0);
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(processor.GetOutput(), L"Signed and validated file at: /out/a.pdf\n");
}

TEST_F(OutputProcessorTest, SummaryListsTheSignedFilesAndTheErrors)
{
    const Outcome run = Feed("==========Sign:File:C:\\docs\\a.pdf==========\nSigned and validated file at: C:\\out\\a_signed.pdf\n"
                         "Error: Access denied for output file: x\n",
        {});
    LogAndShowSigningResults(run.signedRecords, run.unsignedRecords);
    // Empty lists still give a complete summary, with a placeholder line in each section.
    LogAndShowSigningResults({}, {});
    // The two blanks after "path:" in the signed entry come from the format and from the stored
    // path, which keeps its own.
    const std::vector<std::wstring> expected = {
        L"LogAndShowSigningResults: Starting summary logging",
        L"=== SIGNING SUMMARY ===",
        L"Total signed files: 1",
        L"  [1] Signed: a_signed.pdf (path:  C:\\out\\a_signed.pdf)",
        L"Total unsigned files (errors): 1",
        L"  [1] Error (code 5): a.pdf (path: C:\\docs\\a.pdf) - " + Text(STR_PDF_SIGN_ACCESS_DENIED_OUTPUT, L" x"),
        L"=== END SIGNING SUMMARY ===",
        L"LogAndShowSigningResults: Starting summary logging",
        L"=== SIGNING SUMMARY ===",
        L"Total signed files: 0",
        L"  (no signed files)",
        L"Total unsigned files (errors): 0",
        L"  (no unsigned files/errors)",
        L"=== END SIGNING SUMMARY ===",
    };
    const std::vector<std::wstring> logged = korvex::test::LoggedLines();
    // Without this check the subtraction below could reach before the start of the vector.
    ASSERT_GE(logged.size(), expected.size());
    // Lines logged while the output was processed come first, so only the tail is compared. The
    // cast gives the iterator arithmetic a signed number.
    EXPECT_EQ(std::vector<std::wstring>(logged.end() - static_cast<long>(expected.size()), logged.end()), expected);
}

TEST_F(OutputProcessorTest, ResultLinesAndWarningsAreLogged)
{
    // The byte FF can't occur in UTF-8, so the line takes the raw conversion, which turns it into
    // the character U+00FF.
    Feed("==========Sign:File:C:\\docs\\a.pdf==========\n" + EarResult + "\nError: Access denied for output file: \xFF\n", {});
    EXPECT_TRUE(korvex::test::WasLogged(
        L"EAR Compliance Warning - a_signed.pdf: NOT_EAR_CERTIFICATE (File is signed successfully)"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Sending SignatureResult event with EAR detection - filename: a_signed.pdf"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Detected line: Error: Access denied for output file: \u00FF"));
    EXPECT_TRUE(korvex::test::WasLogged(L"Sending SignerProgressEvent - filename: a.pdf, code: 5"));
    bool warned = false;
    // rfind with position 0 can match at the start alone, so it tests for a prefix and leaves the
    // rest of the line open.
    for (const std::wstring& line : korvex::test::LoggedLines())
        warned = warned || line.rfind(L"Warning: UTF-8 conversion failed, using raw conversion: ", 0) == 0;
    EXPECT_TRUE(warned);
}

TEST_F(OutputProcessorTest, OutputWithoutLineBreaksKeepsOnlyTheFirstBytesOfTheLine)
{
    struct Case {
        const char* why;
        std::string unit; // repeated far beyond the bound
        std::string prefix;
        size_t keptBytes;
    };
    const size_t bound = OutputProcessor::MaxLineBytes;
    // The prefix shifts the characters against the bound. With 65536 bytes, "a" and two-byte
    // characters fill 1 + 2 * 32767 = 65535 bytes, and the next character would be cut after one
    // byte. "ab" and four-byte characters fill 2 + 4 * 16383 = 65534, with two bytes of the next
    // one left over.
    const Case cases[] = {
        {"plain bytes are cut at the bound", "x", "", bound},
        {"a two-byte character cut by the bound is dropped whole", "\xC3\xA9", "a", bound - 1},
        {"a four-byte character cut by the bound is dropped whole", "\xF0\x9F\x98\x80", "ab", bound - 2},
    };
    for (const Case& c : cases) {
        RecordingListener listener;
        OutputProcessor processor(&listener);
        std::string piece = c.prefix;
        // The first piece stays below the bound, so the bound is crossed inside a later piece
        // while part of the line is already waiting. Both loops add whole units, so the joins
        // between pieces don't split a character.
        while (piece.size() < 1000)
            piece += c.unit;
        std::string chunk;
        while (chunk.size() < 1024 * 1024)
            chunk += c.unit;
        processor.Feed(piece.data(), piece.size());
        // The first chunk passes the bound; the other three show that what follows on the same
        // line is dropped too.
        for (int i = 0; i < 4; ++i)
            processor.Feed(chunk.data(), chunk.size());
        const std::string rest = "\nSigned and validated file at: /out/a.pdf\n";
        // The leading line break ends the overlong line. The dropping has to stop there, or the
        // signed file on the next line would be lost.
        EXPECT_EQ(processor.Feed(rest.data(), rest.size()), 1) << c.why << ": the next line is read as always";
        const std::wstring output = processor.GetOutput();
        const size_t firstEnd = output.find(L'\n');
        ASSERT_NE(firstEnd, std::wstring::npos) << c.why;
        // The bound counts bytes, so the kept text is turned back into UTF-8 before it is
        // measured; the wide string's length would count characters.
        EXPECT_EQ(CUtils::WstringToStringUTF8(output.substr(0, firstEnd)).size(), c.keptBytes) << c.why;
        EXPECT_EQ(output.substr(firstEnd + 1), L"Signed and validated file at: /out/a.pdf\n") << c.why;
        EXPECT_EQ(listener.events.size(), 1u) << c.why;
    }
    bool dropped = false;
    bool unreadable = false;
    for (const std::wstring& line : korvex::test::LoggedLines()) {
        dropped = dropped || line.rfind(L"Signer output line longer than 65536 bytes: ", 0) == 0;
        // Half a character at the end of the kept line would be invalid UTF-8 and would bring this
        // warning.
        unreadable = unreadable || line.rfind(L"Warning: UTF-8 conversion failed", 0) == 0;
    }
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(unreadable) << "no character is cut in two";
}

TEST_F(OutputProcessorTest, AListenerIsOptional)
{
    // The output holds a warning result as well as a signed file, so several kinds of event pass
    // the null listener, and the count is still returned.
    OutputProcessor processor(nullptr);
    const std::string text = "==========Sign:File:C:\\docs\\a.pdf==========\n" + EarResult + "\nSigned and validated file at: x.pdf\n";
    EXPECT_EQ(processor.Feed(text.data(), text.size()), 1);
}

} // namespace
