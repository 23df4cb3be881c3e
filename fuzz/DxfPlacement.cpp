// DXF bytes through the reader (under its lowered limits) and placed by the
// document creator into a fresh project of the host stand-in in this process, as
// a downloaded drawing is placed: every element the reader makes must become host
// elements, or be refused, without a crash, a write out of bounds or a leak.
//
// The project is replaced by a fresh one when an input is done with it, not when
// the next one begins: an input then frees what it allocated, and libFuzzer, which
// runs an input again (looking for a leak) whenever it ends with more blocks
// allocated than freed, runs each input once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "Addon/CKXDummyProgressListener.h"
#include "DXF/DXFReader.h"
#include "DocumentCreator/CACDocumentCreator.h"
#include "Drawing/CACDocument.h"
#include "Library/utils.h"
#include "support/FuzzDataRoot.h"
#include "support/FuzzFile.h"
#include "support/InProcessHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader names unsupported entities on standard output.
    static const bool ready = (std::freopen("/dev/null", "w", stdout), FuzzHost::TheHost(), FuzzHost::Install(),
        FuzzHost::NewProjectForInput(), true);
    (void)ready;
    static const std::filesystem::path path = FuzzDataRoot() / "placed.dxf";
    WriteFuzzFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    CDXFReader reader;
    reader.limits.maxDepth = 8;
    reader.limits.maxUses = 2000;
    reader.limits.maxElementReferences = 20000;
    CACDocument document(L"placed.dxf");
    if (reader.ReadDxfToDocument(CUtils::StringUTF8ToWstring(path.string()), document, nullptr) != kDxfRead)
        return 0;
    CACDocumentCreator creator;
    double size_ = 1.0;
    std::vector<TTextureImageInfo> textures;
    CKXDummyProgressListener listener;
    creator.CreateDocument(document, "", 1.0, TACTransformation{}, false, true, size_, textures, listener, 0,
        TACBoundingBox{});
    FuzzHost::NewProjectForInput();
    return 0;
}
