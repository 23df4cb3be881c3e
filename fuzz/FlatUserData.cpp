// User-data text a plain-function host hands the flat interface, as UTF-16 (the
// input's bytes taken as little-endian units, so lone surrogates come too): a
// block written from it and JSON taken from it never crash the library, never let
// an exception out of an export, and leave a document that reads back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Flat/KorvexFlat.h"
#include "UserData/KorvexUserData.h"
#include "support/UserDataRoundTrip.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::u16string Units(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return units;
}

const KorvexUserData& Document(KXUserData* data)
{
    return *reinterpret_cast<KorvexUserData*>(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const std::u16string text = Units(bytes, size);
    KXUserData* data = KorvexUserData_Create();
    KorvexUserData_SetData(data, "Block", text.c_str());
    Require(ReadsBack(Document(data)));
    KXString children = KorvexUserData_GetData(data, "Block");
    KXString_Free(children);
    KorvexUserData_FromJson(data, text.c_str());
    Require(ReadsBack(Document(data)));
    KXString json = KorvexUserData_ToJson(data);
    KXString_Free(json);
    KorvexUserData_Delete(data);
    return 0;
}
