#include "UserData/GenericBlockJson.h"

#include <map>
#include <string>
#include <utility>

#include <json/value.h>

#include "UserData/KorvexUserData.h"

namespace {

// Appends the item to the array in target: a null target becomes the array, and a
// target that holds another value becomes an array that begins with it.
void AppendTo(Json::Value& target, Json::Value&& item)
{
    if (!target.isArray() && !target.isNull()) {
        Json::Value first = std::move(target);
        target = Json::Value(Json::arrayValue);
        target.append(std::move(first));
    }
    target.append(std::move(item));
}

std::map<std::string, int> CountChildNames(const TiXmlElement& element)
{
    std::map<std::string, int> counts;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        ++counts[child->ValueStr()];
    return counts;
}

void ConvertChildren(const TiXmlElement& element, Json::Value& out)
{
    const std::map<std::string, int> counts = CountChildNames(element);
    const bool oneName = counts.size() == 1;
    const bool container = oneName && KorvexUserData::IsPluralName(counts.begin()->first.c_str(), element.Value());
    const bool hasAttributes = element.FirstAttribute() != nullptr;
    for (const TiXmlElement* child = element.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string key = KorvexUserData::ToJsonName(child->Value(), false);
        const bool taken = out.isObject() && out.isMember(key);
        if (!container && counts.at(child->ValueStr()) == 1 && !taken) {
            GenericBlockJson::Convert(*child, out[key]);
            continue;
        }
        Json::Value item;
        GenericBlockJson::Convert(*child, item);
        if (oneName && !hasAttributes && !out.isObject())
            AppendTo(out, std::move(item));
        else
            AppendTo(out[KorvexUserData::ToJsonName(child->Value(), true)], std::move(item));
    }
}

} // namespace

namespace GenericBlockJson {

void Convert(const TiXmlElement& element, Json::Value& out)
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        out[KorvexUserData::ToJsonName(attribute->Name(), false)] = attribute->ValueStr();
    if (element.FirstChildElement() != nullptr) {
        ConvertChildren(element, out);
        return;
    }
    const TiXmlText* text = element.FirstChild() != nullptr ? element.FirstChild()->ToText() : nullptr;
    if (text == nullptr)
        return;
    if (element.FirstAttribute() != nullptr)
        out["value"] = text->ValueStr();
    else
        out = text->ValueStr();
}

} // namespace GenericBlockJson
