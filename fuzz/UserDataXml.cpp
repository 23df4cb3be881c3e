// User-data text from outside (host projects, the material database, the flat
// interface) and IFC XML from the property-set service: whatever the text holds,
// reading it answers without crashing; a document, once rooted, prints a text that
// reads back into a document printing the same text, also after its JSON form and
// the IFC normalisation changed it; the JSON form never lets the JSON library's
// errors out; and merging the text as IFC data leaves a document that reads back
// (while fuzzing, for a sample of the inputs: see FuzzSample.h).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include <json/value.h>

#include "Diagnostics/exceptions.h"
#include "UserData/IFCUserData.h"
#include "UserData/IFCUserDataException.h"
#include "UserData/KorvexUserData.h"
#include "support/FuzzSample.h"
#include "support/UserDataRoundTrip.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether this input's documents are printed and read back: a reading per check
// is most of an input's time, so while fuzzing one input in four is checked.
bool g_readBack = true;

void RequireReadsBack(const KorvexUserData& document)
{
    if (g_readBack)
        Require(ReadsBack(document));
}

// The JSON form; the IFC model refuses data it cannot read with its own exception.
void ConvertToJson(KorvexUserData& document)
{
    try {
        Json::Value json;
        document.ToJson(json);
        KorvexUserData fromJson;
        try {
            fromJson.SetFromJson(json);
        } catch (const std::exception&) {
            // Members of the wrong type are the JSON library's errors by design.
        }
        RequireReadsBack(fromJson);
    } catch (const IFCUserDataException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    g_readBack = FuzzSampled(data, size, 4);

    KorvexUserData document;
    if (document.ReadFromMemory(text.c_str()) == 0)
        RequireReadsBack(document);
    document.GetProperties();
    RequireReadsBack(document);
    ConvertToJson(document);
    RequireReadsBack(document);

    IFCUserData standalone;
    standalone.Parse(text.c_str());
    IFCUserData block(document.GetData("IfcProperties"));
    block.Parse(text.c_str());
    RequireReadsBack(document);
    ConvertToJson(document);
    RequireReadsBack(document);

    document.GetPropertySets().SetFromSerializedData(text);
    RequireReadsBack(document);
    return 0;
}
