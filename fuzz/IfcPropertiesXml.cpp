// IFC XML from the property-set service read by the IFC model on its own: whatever
// the text holds, reading it answers without crashing. Merged into user data, the
// same text is UserDataIfcXml's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UserData/IFCUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    IFCUserData standalone;
    standalone.Parse(text.c_str());
    return 0;
}
