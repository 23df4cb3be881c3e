// The DXF reader over arbitrary bytes, written to a file as a downloaded drawing
// would be: every stage runs (the entity records are turned into plain elements so
// that the line types reach them), and the read must end with one of the reader's
// result codes, its elements all in the document.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "DXF/DXFEntityConverter.h"
#include "DXF/DXFReader.h"
#include "DXF/Records/CDXFEntity.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACLine.h"
#include "support/FuzzDataRoot.h"
#include "utils.h"

namespace {

class LineConverter : public DXFEntityConverter {
public:
    CACDocumentElement* Convert(int, const CDXFEntity& record, const TDXFTables&, CACDocument& document) override
    {
        auto* line = new CACLine(document);
        line->layerName = record.layerName;
        line->lineTypeName = record.lineTypeName;
        line->lineTypeScale = record.lineTypeScale;
        return line;
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader names unsupported entities on standard output.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    static const std::filesystem::path path = FuzzDataRoot() / "input.dxf";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    LineConverter converter;
    CACDocument document(L"input.dxf");
    const int result = CDXFReader(converter).ReadDxfToDocument(CUtils::StringUTF8ToWstring(path.string()), document, nullptr);
    Check(result == kDxfRead || result == kDxfBinary);
    Check(document.elements.size() <= document.ownedElements.size());
    return 0;
}
