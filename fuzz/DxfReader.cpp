// The DXF reader over arbitrary bytes, written to a file as a downloaded drawing
// would be: every stage runs with the reader's own conversions (elements, blocks
// and their expansion, under lowered limits so that a fan-out ends quickly), and
// the read must end with one of the reader's result codes, every listed element
// in the document and free of numbers that are not finite.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "DXF/Conversion/DXFDocumentConverter.h"
#include "DXF/DXFReader.h"
#include "Drawing/CACBlock.h"
#include "Drawing/CACDocument.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckDocument(const CACDocument& document)
{
    Check(document.elements.size() <= document.ownedElements.size());
    for (const CACDocumentElement* element : document.elements)
        Check(IsElementFinite(*element));
    for (const auto& [id, block] : document.blocks)
        for (const CACDocumentElement* element : block->blockElements)
            Check(IsElementFinite(*element));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader names unsupported entities on standard output.
    static const bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    static const std::filesystem::path path = FuzzDataRoot() / "input.dxf";
    WriteFuzzFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    CDXFReader reader;
    reader.limits.maxDepth = 8;
    reader.limits.maxUses = 2000;
    reader.limits.maxElementReferences = 20000;
    CACDocument document(L"input.dxf");
    const int result = reader.ReadDxfToDocument(CUtils::StringUTF8ToWstring(path.string()), document, nullptr);
    Check(result == kDxfRead || result == kDxfBinary || result == kDxfTooManyInserts);
    CheckDocument(document);
    return 0;
}
