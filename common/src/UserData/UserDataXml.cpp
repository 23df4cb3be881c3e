#include "UserData/UserDataXml.h"

#include <charconv>

#include "Diagnostics/exceptions.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"

namespace UserDataXml {

TiXmlElement& FindOrCreateChild(TiXmlNode& parent, const char* name)
{
    return *KXXMLUtils::FindChildElementByName(&parent, name, 0, true);
}

void RequireReadableName(const std::string& name)
{
    if (name.empty())
        throw KXException(std::string("XML Element with empty name is invalid"));
    if (!KXTinyXml::IsReadableName(name))
        throw KXException("XML name \"" + name + "\" is invalid");
}

int NestingAllowedAt(const TiXmlElement& element)
{
    int depth = 0;
    for (const TiXmlNode* node = &element; node != nullptr; node = node->Parent())
        if (node->ToElement() != nullptr)
            ++depth;
    return KXTinyXml::kMaxNestingDepth - depth + 1;
}

std::string FixedSeventeenDecimals(double value)
{
    // The largest double has 309 integral digits.
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<long double>(value),
        std::chars_format::fixed, 17);
    return std::string(text, result.ptr);
}

} // namespace UserDataXml
