#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "DXF/DXFReader.h"
#include "Drawing/CACDocument.h"
#include "support/DocumentDump.h"
#include "support/TempDir.h"

namespace {

using korvex::test::DumpDocument;
using korvex::test::ReadFile;
using korvex::test::WidePath;
using korvex::test::WriteFile;

// Every drawing of the golden folder read into a document, dumped and compared with
// the dump beside it (<name>.txt). With KORVEX_UPDATE_GOLDEN set the dumps are
// written instead, to be reviewed before they are committed.
TEST(DXFGolden, DocumentDumpsEqualTheGoldenFiles)
{
    const std::filesystem::path folder = std::filesystem::path(KORVEX_DXF_GOLDEN_DIR);
    const bool update = std::getenv("KORVEX_UPDATE_GOLDEN") != nullptr;
    int drawings = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".dxf")
            continue;
        ++drawings;
        CACDocument document(WidePath(entry.path()));
        ASSERT_EQ(kDxfRead, CDXFReader().ReadDxfToDocument(WidePath(entry.path()), document, nullptr))
            << entry.path();
        const std::string dump = DumpDocument(document);
        std::filesystem::path golden = entry.path();
        golden.replace_extension(".txt");
        if (update)
            WriteFile(golden, dump);
        EXPECT_EQ(ReadFile(golden), dump) << entry.path();
    }
    EXPECT_GT(drawings, 0);
}

} // namespace
