// SignerInterface called as a host that binds the shared library calls it: only
// what the library exports links here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Signing/SignerInterface.h"

namespace {

// Makes small calls to SignerInterface whose answers are known beforehand, to show that they link
// and work across the library's boundary.
TEST(SignerInterfaceExports, TheEntriesAreReachableFromOutsideTheLibrary)
{
    SignerInterface signer;
    KXConfigPdfParameters document;
    document.input = "/docs/a.pdf";
    EXPECT_NE(signer.BuildTaskJson("qrdetect", KXConfigPdfParameters(), {document}).find("\"qrdetect\""),
        std::string::npos);
    EXPECT_EQ(signer.ParseDocumentLockLevel(L"Document lock detection: NONE"), 1);
    EXPECT_EQ(signer.ParseQrResults(L"QR Code detection results: [{\"Page\": 4}]").at(0).Page, 4);

    // The variable must be set before the tests run, since a path cannot be built from a null
    // pointer.
    const std::filesystem::path file = std::filesystem::path(std::getenv("KORVEX_PROGRAMDATA")) / "check.pdf";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the checksum reads them.
    std::ofstream(file, std::ios::binary) << "123456789";
    EXPECT_EQ(signer.ComputeFileChecksum(file.wstring()), "cbf43926-9");
    EXPECT_EQ(signer.GetDocumentLockLevel(file.wstring()), 0);

    std::string report = "unchanged";
    EXPECT_EQ(signer.Analyze({}, report), SignerInterface::AnalysisFoundCodes);
    EXPECT_EQ(signer.Analyze({L"/nonexistent/a.pdf"}, report), SignerInterface::AnalysisFoundNothing);
    // Analyze appends: the empty list added nothing, the missing file added its line.
    EXPECT_EQ(report, "unchangedPDF file not found.\n");
}

} // namespace
