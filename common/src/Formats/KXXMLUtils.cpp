/*
 * Finds, reads, writes and copies TinyXML elements by exact name. The look-ups all end in
 * NamedFrom, and the counting, removing and indexed forms step from FirstChildElement to
 * NextSiblingElement. The typed writers turn their value into text and meet in SetElementText,
 * whose result tells whether anything changed. Cloning and merging first gather attributes and
 * nodes, then hand them to ReplaceContent. No state is kept between calls.
 */
#include "Formats/KXXMLUtils.h"

#include <cstring>
#include <utility>
#include <vector>

#include "Config/KXLogger.h"
#include "Formats/KXTinyXml.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// Both ends of the 32-bit range are left out, so an attribute holding 2147483647 also reads as the
// default.
constexpr int kIntMinAccepted = -2147483647;
constexpr int kIntMaxAccepted = 2147483646;

bool HasName(const TiXmlElement& element, const char* name)
{
    return name != nullptr && std::strcmp(element.Value(), name) == 0;
}

// The given element is itself the first candidate, so a caller looking for a later sibling must
// pass the next element, not the current one.
const TiXmlElement* NamedFrom(const TiXmlElement* element, const char* name)
{
    while (element != nullptr && !HasName(*element, name))
        element = element->NextSiblingElement();
    return element;
}

const TiXmlElement* NamedChildAt(const TiXmlNode* node, const char* name, int index)
{
    // Index 0 or below skips the loop and gives the first match; index 2 steps at positions 1 and
    // 2 and gives the third. Each call walks from the start again.
    const TiXmlElement* element = KXXMLUtils::FirstChildElement(node, name);
    for (int position = 1; element != nullptr && position <= index; ++position)
        element = KXXMLUtils::NextSiblingElement(element, name);
    return element;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The source's attributes when both nodes are elements, else none.
Attributes AttributesToCopy(const TiXmlNode& target, const TiXmlNode& source)
{
    Attributes attributes;
    const TiXmlElement* element = source.ToElement();
    if (target.ToElement() == nullptr || element == nullptr)
        return attributes;
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next())
        attributes.emplace_back(attribute->NameTStr(), attribute->ValueStr());
    return attributes;
}

// Empties the target, sets the attributes on it and appends the nodes (which it
// then owns). The attributes and nodes are gathered before the target is emptied,
// so the source may even lie inside the target.
void ReplaceContent(TiXmlNode& target, const Attributes& attributes, const std::vector<TiXmlNode*>& children)
{
    // Clear deletes the child nodes but not the attributes: an attribute that the target alone has
    // stays, and one that both have takes the source's value.
    target.Clear();
    if (TiXmlElement* element = target.ToElement())
        for (const auto& [name, value] : attributes)
            element->SetAttribute(name, value);
    for (TiXmlNode* child : children)
        target.LinkEndChild(child);
}

// A node does not lie inside itself here, so MergeNodeTrees tests for equality separately.
bool LiesInside(const TiXmlNode& node, const TiXmlNode& ancestor)
{
    for (const TiXmlNode* parent = node.Parent(); parent != nullptr; parent = parent->Parent())
        if (parent == &ancestor)
            return true;
    return false;
}

// The gaps are deliberate exclusions such as 0xD7, 0xF7 and 0x37E. Units above 0x1FFF fail, and
// surrogate halves with them, so a character outside the basic plane counts as two invalid units.
bool IsNameStartUnit(char16_t unit)
{
    return unit == u':' || (unit >= u'A' && unit <= u'Z') || unit == u'_' || (unit >= u'a' && unit <= u'z') ||
        (unit >= 0xC0 && unit <= 0xD6) || (unit >= 0xD8 && unit <= 0xF6) || (unit >= 0xF8 && unit <= 0x2FF) ||
        (unit >= 0x370 && unit <= 0x37D) || (unit >= 0x37F && unit <= 0x1FFF);
}

bool IsLaterNameUnit(char16_t unit)
{
    return IsNameStartUnit(unit) || unit == u'-' || unit == u'.' || unit == 0xB7 || (unit >= 0x300 && unit <= 0x36E) ||
        unit == 0x203F || unit == 0x2040 || unit <= 9;
}

} // namespace

namespace KXXMLUtils {

const TiXmlElement* FirstChildElement(const TiXmlNode* node, const char* name)
{
    // TinyXML is asked for the next element of any name, and NamedFrom does the comparing; this
    // keeps the match exact, unlike the prefix look-ups of KXTinyXml.
    return node != nullptr ? NamedFrom(node->FirstChildElement(), name) : nullptr;
}

TiXmlElement* FirstChildElement(TiXmlNode* node, const char* name)
{
    // The cast to const selects the other overload; without it this function would call itself
    // without end. Casting the result back is sound because the caller's node was not const.
    return const_cast<TiXmlElement*>(FirstChildElement(static_cast<const TiXmlNode*>(node), name));
}

const TiXmlElement* NextSiblingElement(const TiXmlNode* node, const char* name)
{
    return node != nullptr ? NamedFrom(node->NextSiblingElement(), name) : nullptr;
}

TiXmlElement* NextSiblingElement(TiXmlNode* node, const char* name)
{
    return const_cast<TiXmlElement*>(NextSiblingElement(static_cast<const TiXmlNode*>(node), name));
}

const TiXmlElement* FindChildElementByName(const TiXmlNode* node, const char* name, int index)
{
    return NamedChildAt(node, name, index);
}

TiXmlElement* FindChildElementByName(TiXmlNode* node, const char* name, int index, bool create)
{
    if (node == nullptr)
        return nullptr;
    // The search comes before the name check, so a bad name throws only when an element would have
    // to be created.
    if (const TiXmlElement* found = NamedChildAt(node, name, index))
        return const_cast<TiXmlElement*>(found);
    if (!create)
        return nullptr;
    if (name == nullptr || *name == '\0')
        throw KXException(std::string("XML Element with empty name is invalid"));
    // One element is appended whatever the index: with two matches and index 5, the new one stands
    // at position 2, and the same call would append again.
    return NewChildElementByName(*node, name);
}

TiXmlElement* FindChildElementByNameAndAttribute(TiXmlNode* node, const char* name, const char* attributeName,
    const char* value)
{
    if (attributeName == nullptr || value == nullptr)
        return nullptr;
    for (TiXmlElement* element = FirstChildElement(node, name); element != nullptr;
         element = NextSiblingElement(element, name)) {
        // Null means that this element lacks the attribute; the search then goes on to the next
        // one with the name.
        const char* attribute = element->Attribute(attributeName);
        if (attribute != nullptr && std::strcmp(attribute, value) == 0)
            return element;
    }
    return nullptr;
}

int CountChildElementsByName(const TiXmlNode* node, const char* name)
{
    if (node == nullptr || node->ToElement() == nullptr)
        return 0;
    int count = 0;
    for (const TiXmlElement* element = FirstChildElement(node, name); element != nullptr;
         element = NextSiblingElement(element, name))
        ++count;
    return count;
}

TiXmlElement* NewChildElementByName(TiXmlNode& parent, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The parent owns the new element from here on, so the caller must not delete the returned
    // pointer.
    return parent.LinkEndChild(new TiXmlElement(name))->ToElement();
}

bool RemoveChildElementsByName(TiXmlNode* node, const char* name)
{
    bool removed = false;
    TiXmlElement* element = FirstChildElement(node, name);
    while (element != nullptr) {
        // The next match is fetched first because RemoveChild deletes the element, and its sibling
        // link with it. A null node finds no element, so the loop never dereferences it.
        TiXmlElement* next = NextSiblingElement(element, name);
        node->RemoveChild(element);
        removed = true;
        element = next;
    }
    return removed;
}

bool GetAttributeBoolValue(const TiXmlElement* element, const char* name, const bool& defaultValue)
{
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    if (text == nullptr)
        return defaultValue;
    const std::string lower = CUtils::ToLowerCase(std::string(text));
    return lower == "1" || lower == "true";
}

int GetAttributeIntValue(const TiXmlElement* element, const char* name, const int& defaultValue)
{
    // Reading 64 bits first lets the range check see what an int cannot hold: 3000000000 gives the
    // default instead of wrapping. A default outside the accepted range is still returned as it
    // is.
    const long long value = GetAttributeLongValue(element, name, defaultValue);
    return value < kIntMinAccepted || value > kIntMaxAccepted ? defaultValue : static_cast<int>(value);
}

long long GetAttributeLongValue(const TiXmlElement* element, const char* name, const long long& defaultValue)
{
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    return CUtils::ToLongLong(text, 10, defaultValue);
}

double GetAttributeDoubleValue(const TiXmlElement* element, const char* name, const double& defaultValue)
{
    const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
    return CUtils::ToDouble(text, true, defaultValue);
}

int GetElementIntValue(const TiXmlElement* element, int defaultValue)
{
    // No range check here, unlike GetAttributeIntValue: a text of 4294967297 comes out as 1.
    return static_cast<int>(GetElementLongValue(element, defaultValue));
}

long long GetElementLongValue(const TiXmlElement* element, const long long& defaultValue)
{
    return element != nullptr ? CUtils::ToLongLong(element->GetText(), 10, defaultValue) : defaultValue;
}

double GetElementDoubleValue(const TiXmlElement* element, const double& defaultValue)
{
    return element != nullptr ? CUtils::ToDouble(element->GetText(), true, defaultValue) : defaultValue;
}

std::string GetElementTextValue(const TiXmlElement* element, const std::string& defaultValue)
{
    if (element == nullptr)
        return defaultValue;
    const char* text = element->GetText();
    return text != nullptr ? std::string(text) : std::string();
}

std::wstring GetElementValue(const TiXmlElement* element, const std::wstring& defaultValue)
{
    // Missing text reaches Utf8ToWchar as null and becomes the empty string, so the default serves
    // a null element only.
    return element != nullptr ? Utf8ToWchar(element->GetText()) : defaultValue;
}

bool SetElementText(TiXmlElement* element, const char* text, bool cdata)
{
    if (element == nullptr)
        return false;
    if (text == nullptr)
        text = "";
    TiXmlText* textNode = nullptr;
    // Takes the first text node among all children, while GetText looks at the first child alone.
    // Text that stands behind a comment or a child element is therefore changed here but not seen
    // by the element readers.
    for (TiXmlNode* child = element->FirstChild(); child != nullptr && textNode == nullptr;
         child = child->NextSibling())
        textNode = child->ToText();
    if (textNode == nullptr) {
        // Also reached for an empty text, so an element without text gains an empty text node and
        // the call reports a change.
        auto* added = new TiXmlText(text);
        added->SetCDATA(cdata);
        element->LinkEndChild(added);
        return true;
    }
    if (std::strcmp(textNode->Value(), text) == 0)
        return false;
    textNode->SetValue(text);
    if (cdata)
        textNode->SetCDATA(true);
    return true;
}

bool SetElementTextValue(TiXmlElement* element, const std::string& text, bool cdata)
{
    return SetElementText(element, text.c_str(), cdata);
}

bool SetElementTextValue(TiXmlElement* element, const std::wstring& text)
{
    // The temporary string lives until the whole call has returned, so its c_str pointer stays
    // valid throughout.
    return SetElementText(element, WcharToUtf8(text).c_str(), false);
}

bool SetElementIntValue(TiXmlElement* element, int value)
{
    return SetElementText(element, CUtils::FromInt(value).c_str(), false);
}

bool SetElementLongValue(TiXmlElement* element, long long value)
{
    return SetElementText(element, std::to_string(value).c_str(), false);
}

bool SetElementDoubleValue(TiXmlElement* element, double value)
{
    std::string text;
    return SetElementText(element, CUtils::FromDouble(value, text).c_str(), false);
}

std::wstring Utf8ToWchar(const char* text)
{
    return text != nullptr ? CUtils::StringUTF8ToWstring(text) : std::wstring();
}

std::string WcharToUtf8(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

void CloneNodeTree(TiXmlNode& target, TiXmlNode& source)
{
    // Everything is copied before the target is emptied. A source lying inside the target is
    // deleted along with the old children, so the caller must not use it afterwards.
    const Attributes attributes = AttributesToCopy(target, source);
    std::vector<TiXmlNode*> copies;
    for (const TiXmlNode* child = source.FirstChild(); child != nullptr; child = child->NextSibling())
        copies.push_back(child->Clone());
    ReplaceContent(target, attributes, copies);
}

void MergeNodeTrees(TiXmlNode& target, TiXmlNode& source)
{
    // Were the target inside the source, one of the moved children would be the target or its
    // ancestor, and linking it below the target would close the tree into a loop.
    if (&target == &source || LiesInside(target, source)) {
        KX_LOG(true, "Merging a node tree into itself refused");
        return;
    }
    const Attributes attributes = AttributesToCopy(target, source);
    std::vector<TiXmlNode*> moved;
    // Detaching the first child brings its sibling to the front, so the loop ends when the source
    // is empty and the order is kept. Until ReplaceContent links them, the nodes have no parent to
    // delete them.
    while (TiXmlNode* child = source.FirstChild())
        moved.push_back(KXTinyXml::DetachChild(source, *child));
    ReplaceContent(target, attributes, moved);
}

std::wstring MakeValidElementName(const std::wstring& text)
{
    std::u16string units = CUtils::ToUtf16(text);
    for (size_t i = 0; i < units.size(); ++i) {
        const bool valid = i == 0 ? IsNameStartUnit(units[i]) : IsLaterNameUnit(units[i]);
        // One unit replaces one unit, so "a b" becomes "a.b" and "-a" becomes ":a". Different
        // texts can meet in one name, as "a/b" also gives "a.b", and an empty text gets no
        // replacement at all.
        if (!valid)
            units[i] = i == 0 ? u':' : u'.';
    }
    return CUtils::FromUtf16(units);
}

} // namespace KXXMLUtils
