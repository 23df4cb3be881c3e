/*
 * Reads and writes the catalogue document of a host attribute by sending commands to the base
 * add-on. Both directions key the call by attribute type and index, and the text form of the
 * document is what travels. UpdateUserDataIfChanged reads first and writes only on a difference,
 * while UpdateCompositeUserDataAC writes straight away.
 */
#include "CatalogueAttributes/AttributeUserData.h"

#include "Api/AttributeTypes.h"
#include "Api/ErrorCodes.h"
#include "BaseClient/ModuleCommandCall.h"
#include "Catalogue/CMaterialXMLParser.h"
#include "Config/KXLogger.h"
#include "UserData/KorvexUserData.h"

namespace {

const GSType kAttributeDataCommand = FourCharCode("KXC2");

// One function-local value holds the choice for the whole process; while it is empty, the build
// flag decides.
std::optional<bool>& ChosenDecisionLines()
{
    static std::optional<bool> chosen;
    return chosen;
}

// A call with the entries every attribute-data call carries.
void AddAttributeKey(ModuleCommandCall& call, const char* operation, const Host::AttributeHeader& header)
{
    call.AddCStringParameter("operation", operation);
    call.AddIntParameter("type", header.type);
    call.AddIntParameter("index", header.index);
}

std::string SerializedUserData(const KorvexUserData& document)
{
    std::string text;
    document.Serialize(text);
    return text;
}

} // namespace

namespace AttributeUserData {

bool DecisionLinesEnabled()
{
    return ChosenDecisionLines().value_or(CKXLogger::IsDebugBuild());
}

void SetDecisionLinesForTests(std::optional<bool> enabled)
{
    ChosenDecisionLines() = enabled;
}

} // namespace AttributeUserData

GSErrCode GetAttributeUserData(const Host::AttributeHeader& header, KorvexUserData& userData)
{
    ModuleCommandCall call;
    AddAttributeKey(call, "get", header);
    GSErrCode status = call.Execute(kAttributeDataCommand);
    // This test comes before the status is looked at, so a newer document is reported as such
    // whatever Execute returned, and its text is not parsed.
    if (call.StoredInNewerVersion())
        status = ModuleCommandCall::NewerVersionAnswer;
    else if (status >= 0) {
        std::string text;
        call.GetResultText(text);
        status = userData.ReadFromMemory(text.c_str());
    }
    // Any status but 0, a positive one included, resets the document, so callers don't go on with
    // contents of a failed read.
    if (status != NoError)
        userData.MakeDefault();
    return status;
}

GSErrCode SetAttributeUserData(const Host::AttributeHeader& header, const KorvexUserData& userData)
{
    ModuleCommandCall call;
    call.SetDataFrom(userData);
    AddAttributeKey(call, "set", header);
    // The temporary text lives until the end of this statement, so its pointer is valid throughout
    // the call that receives it.
    call.AddCStringParameter("data", userData.IsDefault() ? "" : SerializedUserData(userData).c_str());
    return call.Send(kAttributeDataCommand);
}

GSErrCode UpdateCompositeUserDataAC(const Host::AttributeHeader& header, const CompositeStruct& record)
{
    KorvexUserData document;
    CMaterialXMLParser::FillCompositeStructUserData(record, document);
    if (AttributeUserData::DecisionLinesEnabled())
        KX_LOG(false, "USERDATA3527: composite idx={0} FRESH -> SetUserData (write)", static_cast<int>(header.index));
    return SetAttributeUserData(header, document);
}

GSErrCode UpdateUserDataIfChanged(const Host::AttributeHeader& header, KorvexUserData& userData, const std::string& kindName)
{
    KorvexUserData stored;
    const GSErrCode read = GetAttributeUserData(header, stored);
    const int index = header.index;
    // A document of a newer version is not ours to replace.
    if (read == ModuleCommandCall::NewerVersionAnswer)
        return read;
    // Both documents pass through the same serializer, so a mere difference in how the stored text
    // was laid out does not cause a write. A failed read skips this branch and ends in a write.
    if (read == NoError && SerializedUserData(stored) == SerializedUserData(userData)) {
        if (AttributeUserData::DecisionLinesEnabled())
            KX_LOG(false, "USERDATA3527: {0} idx={1} EXISTING identical -> no write", kindName, index);
        return NoError;
    }
    if (AttributeUserData::DecisionLinesEnabled())
        KX_LOG(false, "USERDATA3527: {0} idx={1} EXISTING changed (get={2}) -> SetUserData update", kindName, index,
            static_cast<int>(read));
    return SetAttributeUserData(header, userData);
}
