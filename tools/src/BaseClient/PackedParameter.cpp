#include "BaseClient/PackedParameter.h"

#include <string>

#include "Api/ErrorCodes.h"
#include "CommandParameters.h"

std::string PackedParameterText(const void* bytes, std::size_t count)
{
    std::string text = AddonCommands::PackBytes(bytes, count);
    // The bit stream always ends in a character of padding bits, also when 8 n
    // fills the last character exactly: the base add-on's reader skips it.
    if (count % 7 == 0)
        text.push_back(static_cast<char>(0x80));
    return text;
}

GSErrCode AddPackedParameter(AddonCommands::ParameterList& list, const char* name, const void* bytes,
    std::size_t count, int index)
{
    std::string entry = name;
    if (index >= 0) {
        entry += '_';
        entry += std::to_string(index);
    }
    if (entry.size() >= PackedParameterNameSize)
        return APIERR_BADPARS;
    return list.AddText(entry.c_str(), PackedParameterText(bytes, count));
}
