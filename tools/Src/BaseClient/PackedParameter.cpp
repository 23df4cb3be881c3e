/*
 * Adds raw bytes to a command's parameter list under a name that may carry an index.
 */
#include "BaseClient/PackedParameter.h"

#include <string>

#include "Api/ErrorCodes.h"
#include "CommandParameters.h"

GSErrCode AddPackedParameter(AddonCommands::ParameterList& list, const char* name, const void* bytes,
    std::size_t count, int index)
{
    // Name guid with index 3 becomes guid_3; a negative index leaves it as it is.
    std::string entry = name;
    if (index >= 0)
        entry += "_" + std::to_string(index);
    if (entry.size() >= PackedParameterNameSize)
        return APIERR_BADPARS;
    return list.AddPacked(entry.c_str(), bytes, count);
}
