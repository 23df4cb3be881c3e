// An add-on's compiled resources, as the host reads them from an add-on file: a
// damaged blob is refused as a whole, every entry of a valid one lies inside the
// blob, and every string list in it parses or is refused without reading past it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GS/ResourceModule.h"
#include "GS/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input, so that a read past it is caught.
    const std::string blob(reinterpret_cast<const char*>(data), size);
    const GS::ResourceModule module(blob.data(), blob.size());
    if (!module.IsValid() && !module.Entries().empty())
        std::abort();
    for (const GS::ResourceEntry& entry : module.Entries()) {
        if (entry.data.data() < blob.data() || entry.data.data() + entry.data.size() > blob.data() + blob.size())
            std::abort();
        if (const std::optional<GS::StringList> list = GS::StringList::Parse(entry.data))
            for (std::size_t item = 1; item <= list->GetSize(); ++item)
                if (!list->Item(item))
                    std::abort();
    }
    GS::StringList::Parse(blob);
    return 0;
}
