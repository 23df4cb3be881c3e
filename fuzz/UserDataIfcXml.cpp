// IFC XML from the property-set service merged into user data: whatever the text
// holds, the IFC model reads it without crashing into the IFC block of the user
// data read from the same text; that document then prints a text that reads back
// into a document printing the same text, also after its JSON form and the IFC
// normalisation changed it (while fuzzing, the reading back for a sample of the
// inputs: see FuzzSample.h). The IFC model on its own is IfcPropertiesXml's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UserData/IFCUserData.h"
#include "UserData/KorvexUserData.h"
#include "support/FuzzSample.h"
#include "support/UserDataRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool checked = FuzzSampled(data, size, 4);

    KorvexUserData document;
    document.ReadFromMemory(text.c_str());
    IFCUserData block(document.GetData("IfcProperties"));
    block.Parse(text.c_str());
    RequireReadsBack(document, checked);
    RequireJsonFormReadsBack(document, checked);
    RequireReadsBack(document, checked);
    return 0;
}
