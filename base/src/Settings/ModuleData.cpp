/*
 * Moves named blocks of module data between the host and text, and on top of that between the host
 * and user-data documents. Reading a document goes through the text reader, so both share its
 * version check.
 */
#include "Settings/ModuleData.h"

#include <string>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"
#include "Services/StoredData.h"
#include "UserData/KorvexUserData.h"
#include "Wire/ResultCodes.h"

namespace KorvexBase {

GSErrCode ReadModuleText(const GS::UniString& name, std::string& text)
{
    API_ModulData stored;
    const GSErrCode error = ACAPI_ModulData_Get(&stored, name);
    // The handle gets its owner before the error is looked at, so it is released on each of the
    // returns below.
    const OwnedHandle owned(stored.dataHdl);
    if (error != NoError)
        return error;
    if (stored.dataVersion > kDataVersion)
        return kNewerDataVersion;
    text = owned.Get() == nullptr ? std::string() : std::string(*owned.Get(), GS::GetHandleSize(owned.Get()));
    return NoError;
}

GSErrCode ReadModuleData(const GS::UniString& name, KorvexUserData& data)
{
    std::string text;
    if (const GSErrCode error = ReadModuleText(name, text); error != NoError)
        return error;
    return data.ReadFromMemory(text.c_str());
}

GSErrCode WriteModuleData(const GS::UniString& name, const KorvexUserData& data)
{
    std::string text;
    data.Serialize(text);
    API_ModulData stored{kDataVersion, kPlatformSign, nullptr};
    if (const GSErrCode error = NewDataHandle(text, stored.dataHdl); error != NoError)
        return error;
    // The handle stays ours during the store and is released afterwards, whatever the host
    // answers.
    const OwnedHandle owned(stored.dataHdl);
    return ACAPI_ModulData_Store(&stored, name);
}

} // namespace KorvexBase
