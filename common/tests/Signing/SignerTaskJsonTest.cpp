// The Java signer's task text, and the readers of its console output.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "Signing/SignerInterface.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// Checks the text handed to the Java signer and what is read back from its console output, through
// short-lived SignerInterface objects. Document and the request feed BuildTaskJson, whose result
// is compared as one whole text, so member order, indentation and number format all count.
// ResultsOutput wraps JSON in the console line that ParseQrResults searches for, and ParseFailure
// turns a runtime_error into text that a table can hold. The tests share no state and can run in
// any order; the checksum test writes its files into a TempDir of its own.
KXConfigPdfParameters Document(const std::string& input, double x, int angle, const std::string& imageId)
{
    KXConfigPdfParameters document;
    document.input = input;
    document.output = "/out";
    document.page = 2;
    document.x = x;
    // 20.25 and 10.5 are exact in binary, so their printed form does not depend on rounding. The
    // whole numbers below still come out with a fraction, as 30.0 and 40.0.
    document.y = 20.25;
    document.width = 30;
    document.height = 40;
    document.angle = angle;
    document.imageId = imageId;
    // Must be absent from the result: a builder that took the reason from a document instead of
    // the request would put this text there and fail the comparison.
    document.reason = "only in the request's members";
    return document;
}

TEST(SignerTaskJson, TwoDocumentsGiveTheTaskTextWithTheRequestMembersOnce)
{
    KXConfigPdfParameters request;
    request.tempdir = "/tmp/run/";
    request.thumbprint = "0a1b";
    request.tsa = "http://tsa";
    request.tsaUser = "user";
    request.tsaPass = "secret";
    request.reason = "Schváleno";
    request.location = "Praha";
    request.contact = "a@b.cz";
    request.image = "/stamp.png";
    request.toIncludeSignature = true;
    // Set here but missing from the expected text: the sign task does not carry this member.
    request.extraFlag = true;
    // The raw string keeps backslashes as they stand. The blank after "documents" : is part of the
    // text, so an editor that strips trailing blanks breaks the test.
    const std::string expected = R"({
  "contact" : "a@b.cz",
  "documents" : 
  [
    {
      "angle" : 90,
      "imageId" : "first",
      "input" : "/docs/a.pdf",
      "output" : "/out",
      "page" : 2,
      "rect" : 
      {
        "height" : 40.0,
        "width" : 30.0,
        "x" : 10.5,
        "y" : 20.25
      }
    },
    {
      "angle" : 0,
      "imageId" : "",
      "input" : "/docs/\"quoted\" b.pdf",
      "output" : "/out",
      "page" : 2,
      "rect" : 
      {
        "height" : 40.0,
        "width" : 30.0,
        "x" : 0.0,
        "y" : 20.25
      }
    }
  ],
  "image" : "/stamp.png",
  "location" : "Praha",
  "reason" : "Schv\u00e1leno",
  "task" : "sign",
  "tempdir" : "/tmp/run/",
  "thumbprint" : "0a1b",
  "toIncludeSignature" : true,
  "tsa" : "http://tsa",
  "tsaPass" : "secret",
  "tsaUser" : "user"
})";
    // The second document covers the edge values: quotes in the path are escaped, x = 0 is written
    // as 0.0, and an empty imageId is still written instead of left out.
    EXPECT_EQ(SignerInterface().BuildTaskJson("sign", request,
                  {Document("/docs/a.pdf", 10.5, 90, "first"), Document("/docs/\"quoted\" b.pdf", 0, 0, "")}),
        expected);
}

TEST(SignerTaskJson, AnUnknownTypeOrNoDocumentFails)
{
    struct Case {
        const char* type;
        size_t documents;
        const char* error;
    };
    // Each row has one fault, so the order of the two checks is not fixed by this table. The last
    // row shows that the type is compared with case: "qrdetect" is a known type, "QRDETECT" is
    // not.
    const std::vector<Case> cases = {
        {"qrdetect", 0, "Document parameters cannot be null or empty."},
        {"sign", 0, "Document parameters cannot be null or empty."},
        {"verify", 1, "Invalid task type: verify"},
        {"QRDETECT", 1, "Invalid task type: QRDETECT"},
    };
    for (const Case& row : cases) {
        // Builds as many default documents as the row says; 0 gives the empty list.
        const std::vector<KXConfigPdfParameters> documents(row.documents);
        try {
            SignerInterface().BuildTaskJson(row.type, KXConfigPdfParameters(), documents);
            // Reached when nothing was thrown. An exception of another type leaves the loop and
            // fails the whole test, so later rows are not tried.
            ADD_FAILURE() << row.type << " was accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), row.error) << row.type;
        }
    }
}

// Puts other console lines before and after the results, so the parser has to find the marker and
// stop at the end of the JSON.
std::wstring ResultsOutput(const std::wstring& json)
{
    return L"Loading document\nQR Code detection results: " + json + L"\nDone\n";
}

// Catches runtime_error alone. Output that parses gives "no failure", which matches no expected
// text in the table, so a wrongly accepted input shows up as a mismatch.
std::string ParseFailure(const std::wstring& output)
{
    try {
        SignerInterface().ParseQrResults(output);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

TEST(SignerOutputParsers, QrResultsThatCannotBeReadAreErrors)
{
    struct Case {
        const char* name;
        std::wstring output;
        std::string error;
    };
    // The rows move inwards, from the results as a whole to an element, its image, the image's
    // bounds, and a single member.
    const std::vector<Case> cases = {
        {"no closing bracket", ResultsOutput(L"[{\"Page\": 1}"),
            "Failed to parse JSON output: Parsed JSON output is null or invalid: "},
        {"not an array", ResultsOutput(L"{\"Page\": 1}"),
            "Failed to parse JSON output: Parsed JSON output is null or invalid: the results are not an array"},
        {"an element not an object", ResultsOutput(L"[{\"Page\": 1}, 7]"),
            "Failed to parse JSON output: Invalid JSON for ImageDataDump"},
        {"an image not an object", ResultsOutput(L"[{\"Image\": []}]"),
            "Failed to parse JSON output: Invalid JSON for ImageWrapper"},
        {"bounds not an object", ResultsOutput(L"[{\"Image\": {\"Bounds\": \"x\"}}]"),
            "Failed to parse JSON output: Invalid JSON for RectangleF"},
        {"a rectangle not an object", ResultsOutput(L"[{\"QRCodeRectangle\": null}]"),
            "Failed to parse JSON output: Invalid JSON for RectangleF"},
        {"a page that is text", ResultsOutput(L"[{\"Page\": \"one\"}]"), "Failed to parse JSON output: "},
    };
    for (const Case& row : cases) {
        const std::string error = ParseFailure(row.output);
        // Compares just the start of the message. The first and last rows stop at the colon, which
        // leaves the detail after it free to change.
        EXPECT_EQ(error.substr(0, row.error.size()), row.error) << row.name << ": " << error;
    }
}

TEST(SignerOutputParsers, QrResultsAreReadWithDefaultsForAbsentMembers)
{
    SignerInterface signer;
    // Brackets without the marker are not results; the answer is an empty list, not an error.
    EXPECT_TRUE(signer.ParseQrResults(L"no marker here ] [ ]").empty());
    EXPECT_TRUE(signer.ParseQrResults(ResultsOutput(L"[]")).empty());

    const std::vector<ImageDataDump> images = signer.ParseQrResults(
        ResultsOutput(L"[{}, {\"Image\": {\"ImagePath\": \"C:\\\\x\\\\plán.png\"}, \"Angle\": 1e300, \"Page\": -2}]"));
    // Stops the test here on a wrong count, because the lines below index both elements.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].Page, 0);
    EXPECT_EQ(images[0].QRCodeRectangle.Width, 0.0f);
    EXPECT_FALSE(images[0].IsFullImage);
    EXPECT_EQ(images[0].Identificator, "");
    EXPECT_EQ(images[1].Image.ImagePath, "C:\\x\\plán.png");
    EXPECT_EQ(images[1].Page, -2);
    // 1e300 fits a double but not a float, so it is expected to become infinity instead of an
    // error.
    EXPECT_TRUE(std::isinf(images[1].Angle));
}

TEST(SignerOutputParsers, TheLockTokenEndsAtABlankBracketTabOrTheEnd)
{
    struct Case {
        std::wstring output;
        int level;
    };
    // The level comes from the exact token: NONE 1, NO_CHANGES 2, FORM_FILL_ONLY 3,
    // ANNOTATIONS_ONLY 4. Everything else gives 0: no marker, lower case, an unknown or empty
    // token, and a marker without the blank after its colon.
    const std::vector<Case> cases = {
        {L"nothing about locks", 0},
        {L"Document lock detection: NONE\n", 1},
        {L"Document lock detection: NO_CHANGES (certified)\n", 2},
        {L"Document lock detection: FORM_FILL_ONLY\tseen", 3},
        {L"Document lock detection: ANNOTATIONS_ONLY", 4},
        {L"Document lock detection: ANNOTATIONS_ONLY(x)", 4},
        {L"Document lock detection: NO_CHANGES\r\n", 2},
        {L"Document lock detection: no_changes\n", 0},
        {L"Document lock detection: LOCKED\n", 0},
        {L"Document lock detection: \n", 0},
        {L"Document lock detection:NONE\n", 0},
    };
    for (const Case& row : cases)
        EXPECT_EQ(SignerInterface().ParseDocumentLockLevel(row.output), row.level) << row.output;
}

TEST(SignerOutputParsers, WarningsAreTheMarkedLinesWithoutSeparator)
{
    // A line is kept whole, including the text before its mark, and gets "Warning: " in front. The
    // plain and [INFO] lines drop out, and the line breaks go too, so the next "Warning: " follows
    // directly.
    EXPECT_EQ(SignerInterface().CollectSignerWarnings(
                  L"first [WARNING] a\nplain line\nsecond [SEVERE] b\nPdf difference: c\n[INFO] d"),
        L"Warning: first [WARNING] aWarning: second [SEVERE] bWarning: Pdf difference: c");
    EXPECT_EQ(SignerInterface().CollectSignerWarnings(L""), L"");
}

TEST(SignerFileChecksum, IsTheCrcAndTheSize)
{
    TempDir folder("korvex-checksum");
    WriteFile(folder / "check.pdf", "123456789");
    WriteFile(folder / "empty.pdf", "");
    std::string big(20000, 'x');
    WriteFile(folder / "big.pdf", big);
    SignerInterface signer;
    // The CRC-32 check value of "123456789".
    EXPECT_EQ(signer.ComputeFileChecksum(WidePath(folder / "check.pdf")), "cbf43926-9");
    // With no bytes the CRC is 0, still printed with eight hex digits; the part after the dash is
    // the size in decimal.
    EXPECT_EQ(signer.ComputeFileChecksum(WidePath(folder / "empty.pdf")), "00000000-0");
    // Read in several pieces.
    EXPECT_EQ(signer.ComputeFileChecksum(WidePath(folder / "big.pdf")), "41654703-20000");
    try {
        signer.ComputeFileChecksum(WidePath(folder / "missing.pdf"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const std::runtime_error& error) {
        // The message carries the path, so it must survive the way through the wide string
        // unchanged.
        EXPECT_EQ(std::string(error.what()), "File does not exist: " + (folder / "missing.pdf").string());
    }
}

} // namespace
} // namespace korvex::test
