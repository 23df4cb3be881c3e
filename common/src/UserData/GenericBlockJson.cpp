#include "UserData/GenericBlockJson.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

#include "UserData/KorvexUserData.h"

namespace {

// An element whose children are being converted, with what the rule needs to
// know of them. Converting child by child from a stack of these, rather than by
// recursion, keeps the stack of the calling thread small however deep the
// block nests.
struct OpenElement {
    const TiXmlElement* element;
    Json::Value* out;
    std::map<std::string, int> counts; // child elements per name
    bool oneName;                      // all children bear one name
    bool container;                    // ... which is the singular of the element's name
    const TiXmlElement* next;          // the child to convert next
};

OpenElement Open(const TiXmlElement& element, Json::Value& out)
{
    OpenElement open{&element, &out, {}, false, false, element.FirstChildElement()};
    for (const TiXmlElement* child = open.next; child != nullptr; child = child->NextSiblingElement())
        ++open.counts[child->ValueStr()];
    open.oneName = open.counts.size() == 1;
    open.container =
        open.oneName && KorvexUserData::IsPluralName(open.counts.begin()->first.c_str(), element.Value());
    return open;
}

// Appends a null item to the array in target and returns it: a null target becomes
// the array, and a target that holds another value becomes an array that begins
// with it.
Json::Value& AppendTo(Json::Value& target)
{
    if (!target.isArray() && !target.isNull()) {
        Json::Value first = std::move(target);
        target = Json::Value(Json::arrayValue);
        target.append(std::move(first));
    }
    return target.append(Json::Value());
}

// Where the child's value goes: its own member, or an item of an array.
Json::Value& SlotFor(const OpenElement& open, const TiXmlElement& child)
{
    Json::Value& out = *open.out;
    const std::string key = KorvexUserData::ToJsonName(child.Value(), false);
    const bool taken = out.isObject() && out.isMember(key);
    if (!open.container && open.counts.at(child.ValueStr()) == 1 && !taken)
        return out[key];
    if (open.oneName && open.element->FirstAttribute() == nullptr && !out.isObject())
        return AppendTo(out);
    return AppendTo(out[KorvexUserData::ToJsonName(child.Value(), true)]);
}

// Writes the element's attributes and, when it has no child element, its text;
// an element with children is pushed to be converted child by child.
void Begin(const TiXmlElement& element, Json::Value& out, std::vector<OpenElement>& open)
{
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        out[KorvexUserData::ToJsonName(attribute->Name(), false)] = attribute->ValueStr();
    if (element.FirstChildElement() != nullptr) {
        open.push_back(Open(element, out));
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

} // namespace

namespace GenericBlockJson {

void Convert(const TiXmlElement& element, Json::Value& out)
{
    std::vector<OpenElement> open;
    Begin(element, out, open);
    while (!open.empty()) {
        OpenElement& top = open.back();
        const TiXmlElement* child = top.next;
        if (child == nullptr) {
            open.pop_back();
            continue;
        }
        top.next = child->NextSiblingElement();
        Json::Value& slot = SlotFor(top, *child);
        Begin(*child, slot, open);
    }
}

} // namespace GenericBlockJson
