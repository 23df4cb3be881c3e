// The exports over a user-data document, its Properties and Psets views and the
// XML elements those hand out.
#include <cstring>
#include <type_traits>

#include <json/value.h>
#include <json/writer.h>

#include "Config/KXLogger.h"
#include "Diagnostics/exceptions.h"
#include "Flat/FlatBorder.h"
#include "Formats/JsonUtils.h"
#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Text/TextUtils.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/IFCUserData.h"
#include "UserData/KorvexUserData.h"
#include "UserData/UserDataXml.h"

namespace {

constexpr char IfcBlock[] = "IfcProperties";
// The tag that KorvexXMLPropertySets_NextSet looks for when it steps from one set to the next.
constexpr char PsetElement[] = "Pset";

// KorvexUserData_GetElementSynchronization copies the library's record over the host's byte by
// byte, which needs equal sizes and a trivially copyable type. Equal size says nothing about the
// order of fields, so a change to one record must be made in the other too.
static_assert(sizeof(KXElementSynchronisation) == sizeof(ElementSynchronisationInfo));
static_assert(std::is_trivially_copyable_v<ElementSynchronisationInfo>);

// The children of the element printed on one line, without indentation.
std::string ChildrenText(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    // Printing starts at the children, so the element's own tag and attributes are left out: an
    // element A holding b with the text 1 prints only b and its text. An element without children
    // gives the empty text.
    for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
        child->Accept(&printer);
    return printer.Str();
}

// Gives the block the parsed element's tag, attributes and children.
void ReplaceBlock(TiXmlElement& block, TiXmlElement& parsed)
{
    // Asks for the first attribute again on each round, because RemoveAttribute deletes the one
    // just read and its Next() could no longer be used.
    while (const TiXmlAttribute* attribute = block.FirstAttribute())
        block.RemoveAttribute(attribute->Name());
    // Clear removes the children only, which is why the attributes were removed by hand above.
    // Both must be gone before the merge, or old content would mix with the new.
    block.Clear();
    KXXMLUtils::MergeNodeTrees(block, parsed);
    // The merge is followed by the tag, so a parsed element with another name renames the block.
    block.SetValue(parsed.Value());
}

std::string TrimmedJson(const Json::Value& value)
{
    Json::FastWriter writer;
    // FastWriter ends its text with a line feed, which the trim takes off.
    return CTextUtils::Trim(writer.write(value), " \r\n\t");
}

} // namespace

KXUserData* KorvexUserData_Create(void)
{
    return Flat::Guard("KorvexUserData_Create", static_cast<KXUserData*>(nullptr),
        []() { return Flat::HandleOf<KXUserData>(new KorvexUserData()); });
}

void KorvexUserData_Delete(KXUserData* data)
{
    Flat::DeleteHandle<KorvexUserData>("KorvexUserData_Delete", data);
}

int KorvexUserData_ReadFromMemory(KXUserData* data, const char* xml)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_ReadFromMemory", data, Flat::FailedInt,
        [xml](KorvexUserData& document) { return document.ReadFromMemory(xml); });
}

const char* KorvexUserData_GetLastParseErrorMsg(KXUserData* data)
{
    // This hands out the pointer that the document returns, with no KXString made from it, unlike
    // the other text reads here.
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_GetLastParseErrorMsg", data,
        static_cast<const char*>(nullptr), [](KorvexUserData& document) { return document.GetLastParseErrorMsg(); });
}

int KorvexUserData_Serialize(KXUserData* data, char* buffer, int capacity)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_Serialize", data, Flat::FailedInt,
        [buffer, capacity](KorvexUserData& document) {
            std::string text;
            document.Serialize(text);
            // The same contract as HTTPRequest_GetBody: the whole text or nothing is copied,
            // without a terminating zero, and the full size is returned either way. A text of 300
            // bytes with a capacity of 256 leaves the buffer untouched and returns 300. A null
            // buffer therefore serves to ask for the size.
            if (buffer != nullptr && capacity > 0 && text.size() <= static_cast<size_t>(capacity))
                std::memcpy(buffer, text.data(), text.size());
            return static_cast<int>(text.size());
        });
}

KXString KorvexUserData_ToJson(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_ToJson", data, KXString(nullptr),
        [](KorvexUserData& document) {
            Json::Value json;
            document.ToJson(json);
            const std::string text = TrimmedJson(json);
            // Null is returned only for a text that trims to nothing. A Json::Value that ToJson
            // left unset is written as the word null, so the host still receives a text for it.
            return text.empty() ? nullptr : Flat::NewKXStringOfUtf8(text);
        });
}

void KorvexUserData_FromJson(KXUserData* data, const char16_t* json)
{
    Flat::OnHandleVoid<KorvexUserData>("KorvexUserData_FromJson", data, [json](KorvexUserData& document) {
        Json::Value value;
        std::string errors;
        // Text that is not JSON is logged and dropped before the document is touched. The export
        // returns nothing, so the log is the only place where the host's developer sees the
        // reason.
        if (!JsonUtils::Parse(Flat::Utf8Of(json), value, errors)) {
            KX_LOG_AS(true, "KorvexUserData_FromJson", "JSON not taken: {0}", errors);
            return;
        }
        // Taken into a copy first: a failure half-way changes nothing.
        KorvexUserData updated(document);
        updated.SetFromJson(value);
        // CloneTo is the one step that writes to the live document. Everything before it works on
        // the copy, so an exception from SetFromJson leaves the document as it was.
        if (!updated.CloneTo(document))
            KX_LOG_AS(true, "KorvexUserData_FromJson", "JSON not taken: the document it makes does not read back");
    });
}

bool KorvexUserData_IsDefault(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_IsDefault", data, false,
        [](KorvexUserData& document) { return document.IsDefault(); });
}

void KorvexUserData_MakeDefault(KXUserData* data)
{
    Flat::OnHandleVoid<KorvexUserData>("KorvexUserData_MakeDefault", data,
        [](KorvexUserData& document) { document.MakeDefault(); });
}

bool KorvexUserData_HasData(KXUserData* data, const char* name)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_HasData", data, false,
        [name](KorvexUserData& document) { return document.HasData(name); });
}

KXString KorvexUserData_GetData(KXUserData* data, const char* name)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_GetData", data, KXString(nullptr),
        [name](KorvexUserData& document) {
            // The answer holds the block's children without the block's own tag and attributes. A
            // block that has attributes but no children therefore gives null, just like an empty
            // one.
            const std::string text = ChildrenText(document.GetData(name));
            return text.empty() ? nullptr : Flat::NewKXStringOfUtf8(text);
        });
}

void KorvexUserData_SetData(KXUserData* data, const char* name, const char16_t* xml)
{
    Flat::OnHandleVoid<KorvexUserData>("KorvexUserData_SetData", data, [name, xml](KorvexUserData& document) {
        // This is a reference into the document, so clearing or replacing the block below changes
        // the document directly, with no step to write it back.
        TiXmlElement& block = document.GetData(name);
        const std::string text = Flat::Utf8Of(xml);
        // An empty text empties the block but keeps its tag and attributes, because TinyXML's
        // Clear deletes only children. Without this branch the empty text would go to the parser.
        if (text.empty()) {
            block.Clear();
            return;
        }
        // Parsed aside first: text that does not parse leaves the block as it was.
        TiXmlElement parsed(block.Value());
        // The nesting allowance is taken from the block and not from the parsed element, because
        // the new content will end up at the block's depth, while the parsed element stands alone
        // with no parent.
        const KXTinyXml::ParseOutcome outcome = KXTinyXml::ParseElement(parsed, text, TIXML_ENCODING_UTF8,
            UserDataXml::NestingAllowedAt(block));
        // Anything but a full parse leaves by exception before ReplaceBlock runs.
        // KorvexUserData_FromJson differs: it logs text that does not parse and returns.
        if (outcome != KXTinyXml::ParseOutcome::Parsed)
            throw KXException(Flat::BadArgumentCode, "User data XML that does not parse");
        ReplaceBlock(block, parsed);
    });
}

void KorvexUserData_ClearData(KXUserData* data, const char* name)
{
    Flat::OnHandleVoid<KorvexUserData>("KorvexUserData_ClearData", data,
        [name](KorvexUserData& document) { document.ClearData(name); });
}

bool KorvexUserData_HasElementSynchronization(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_HasElementSynchronization", data, false,
        [](KorvexUserData& document) { return document.HasElementSynchronisation(); });
}

void KorvexUserData_GetElementSynchronization(KXUserData* data, KXElementSynchronisation* out, const char* elementId)
{
    Flat::OnHandleVoid<KorvexUserData>("KorvexUserData_GetElementSynchronization", data,
        [out, elementId](KorvexUserData& document) {
            // Refused before the lookup, since the copy below writes through this pointer
            // unconditionally.
            if (out == nullptr)
                throw KXException(Flat::BadArgumentCode, "No record to fill");
            // A null id is looked up as the empty id. The record is held by value, so the bytes
            // copied come from a local object and not from inside the document.
            const ElementSynchronisationInfo info =
                document.GetElementSynchronisation(elementId != nullptr ? elementId : "");
            // Overwrites the host's whole record. The assertions at the top of the file are what
            // make this copy valid, so they must stay with it.
            std::memcpy(out, &info, sizeof(info));
        });
}

KXXmlProperties* KorvexUserData_GetProperties(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_GetProperties", data, static_cast<KXXmlProperties*>(nullptr),
        [](KorvexUserData& document) {
            // Each call allocates a new view, so two calls give two handles, and each needs its
            // own KorvexXMLProperties_Delete.
            return Flat::HandleOf<KXXmlProperties>(new KorvexXMLProperties(document.GetProperties()));
        });
}

KXXmlPropertySets* KorvexUserData_GetPropertySets(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_GetPropertySets", data,
        static_cast<KXXmlPropertySets*>(nullptr), [](KorvexUserData& document) {
            // As with the properties view, a new object is made per call, and
            // KorvexXMLPropertySets_Delete is its counterpart.
            return Flat::HandleOf<KXXmlPropertySets>(new KorvexXMLPropertySets(document.GetPropertySets()));
        });
}

KXIfcData* KorvexUserData_GetIfcProperties(KXUserData* data)
{
    return Flat::OnHandle<KorvexUserData>("KorvexUserData_GetIfcProperties", data, static_cast<KXIfcData*>(nullptr),
        [](KorvexUserData& document) {
            // Built over the block that KorvexUserData_GetData reads when it is given the same
            // name.
            return Flat::HandleOf<KXIfcData>(new IFCUserData(document.GetData(IfcBlock)));
        });
}

void KorvexXMLProperties_Delete(KXXmlProperties* view)
{
    Flat::DeleteHandle<KorvexXMLProperties>("KorvexXMLProperties_Delete", view);
}

void KorvexXMLProperties_Clear(KXXmlProperties* view)
{
    Flat::OnHandleVoid<KorvexXMLProperties>("KorvexXMLProperties_Clear", view,
        [](KorvexXMLProperties& properties) { properties.Clear(); });
}

bool KorvexXMLProperties_IsEmpty(KXXmlProperties* view)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_IsEmpty", view, false,
        [](KorvexXMLProperties& properties) { return properties.IsEmpty(); });
}

bool KorvexXMLProperties_HasUniquePropertyValue(KXXmlProperties* view, const char* name)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_HasUniquePropertyValue", view, false,
        [name](KorvexXMLProperties& properties) { return properties.HasUniquePropertyValue(name); });
}

KXString KorvexXMLProperties_GetUniquePropertyValue(KXXmlProperties* view, const char* name)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_GetUniquePropertyValue", view,
        KXString(nullptr), [name](KorvexXMLProperties& properties) {
            std::wstring value;
            // One lookup both tests for the property and fetches its value. A missing property
            // gives null, while one that is present goes through NewKXString even if its value is
            // empty.
            return properties.HasUniquePropertyValue(name, &value) ? Flat::NewKXString(value) : nullptr;
        });
}

KXString KorvexXMLProperties_GetUniquePropertyValueOrDefault(KXXmlProperties* view, const char* name,
    const char16_t* defaultValue)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_GetUniquePropertyValueOrDefault", view,
        KXString(nullptr), [name, defaultValue](KorvexXMLProperties& properties) {
            // No null is chosen here for a missing property: the host's default, converted to wide
            // text, takes its place.
            return Flat::NewKXString(properties.GetUniquePropertyValue(name, Flat::WideOf(defaultValue)));
        });
}

bool KorvexXMLProperties_SetUniquePropertyValue(KXXmlProperties* view, const char* name, const char16_t* value)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_SetUniquePropertyValue", view, false,
        [name, value](KorvexXMLProperties& properties) {
            return properties.SetUniquePropertyValue(name, Flat::Utf8Of(value));
        });
}

bool KorvexXMLProperties_SetUniquePropertyCDataValue(KXXmlProperties* view, const char* name, const char* bytes,
    int length)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_SetUniquePropertyCDataValue", view, false,
        [name, bytes, length](KorvexXMLProperties& properties) {
            // The length counts, not a terminating zero, so the bytes may contain zeros: a length
            // of 3 on "abcdef" stores "abc". A null pointer or a length of zero or less stores the
            // empty text. The check also keeps a negative length from turning into a huge size in
            // the string constructor.
            const std::string text = bytes != nullptr && length > 0 ? std::string(bytes, length) : std::string();
            // The last argument asks for a CDATA section, which is the difference from
            // KorvexXMLProperties_SetUniquePropertyValue. The bytes are passed on as they are,
            // without a conversion from UTF-16.
            return properties.SetUniquePropertyValue(name, text, true);
        });
}

bool KorvexXMLProperties_ClearUniqueProperty(KXXmlProperties* view, const char* name)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_ClearUniqueProperty", view, false,
        [name](KorvexXMLProperties& properties) { return properties.ClearUniqueProperty(name); });
}

KXXmlElement* KorvexXMLProperties_GetFirstUniqueProperty(KXXmlProperties* view)
{
    return Flat::OnHandle<KorvexXMLProperties>("KorvexXMLProperties_GetFirstUniqueProperty", view,
        static_cast<KXXmlElement*>(nullptr), [](KorvexXMLProperties& properties) {
            // The view returns a const element, but element handles are read back as plain
            // TiXmlElement, so the const is cast away. The handle stands for the element itself
            // and not for a copy.
            return Flat::HandleOf<KXXmlElement>(const_cast<TiXmlElement*>(properties.GetFirstUniqueProperty()));
        });
}

void KorvexXMLPropertySets_Delete(KXXmlPropertySets* view)
{
    Flat::DeleteHandle<KorvexXMLPropertySets>("KorvexXMLPropertySets_Delete", view);
}

KXXmlElement* KorvexXMLPropertySets_GetFirstSet(KXXmlPropertySets* view)
{
    // Starts a walk over the sets that the host continues with KorvexXMLPropertySets_NextSet on
    // each element it receives.
    return Flat::OnHandle<KorvexXMLPropertySets>("KorvexXMLPropertySets_GetFirstSet", view,
        static_cast<KXXmlElement*>(nullptr),
        [](KorvexXMLPropertySets& sets) { return Flat::HandleOf<KXXmlElement>(sets.GetFirstPset()); });
}

KXXmlElement* KorvexXMLPropertySets_NextSet(KXXmlElement* set)
{
    // Needs only the current element, not the view. Siblings with another tag are passed over:
    // from the first of Pset, Note, Pset the step leads straight to the third.
    return Flat::OnHandle<TiXmlElement>("KorvexXMLPropertySets_NextSet", set, static_cast<KXXmlElement*>(nullptr),
        [](TiXmlElement& element) { return Flat::HandleOf<KXXmlElement>(element.NextSiblingElement(PsetElement)); });
}

KXXmlElement* KorvexXMLPropertySets_GetSet(KXXmlPropertySets* view, const char16_t* name)
{
    return Flat::OnHandle<KorvexXMLPropertySets>("KorvexXMLPropertySets_GetSet", view,
        static_cast<KXXmlElement*>(nullptr), [name](KorvexXMLPropertySets& sets) {
            // GetPsetByName returns a reference, so there is no "not found" case to handle here,
            // and the name alone does not tell the host whether the set has content.
            return Flat::HandleOf<KXXmlElement>(&sets.GetPsetByName(Flat::WideOf(name)));
        });
}

KXString TiXmlElement_Name(KXXmlElement* element)
{
    return Flat::OnHandle<TiXmlElement>("TiXmlElement_Name", element, KXString(nullptr),
        [](TiXmlElement& found) { return Flat::NewKXStringOfUtf8(found.Value()); });
}

KXString TiXmlElement_Attribute(KXXmlElement* element, const char16_t* name)
{
    return Flat::OnHandle<TiXmlElement>("TiXmlElement_Attribute", element, KXString(nullptr),
        [name](TiXmlElement& found) {
            // The converted name is a temporary that lives until the end of this statement, which
            // is long enough for the lookup. The value found belongs to the element, so it can be
            // used on the next line.
            const char* value = found.Attribute(Flat::Utf8Of(name).c_str());
            // A missing attribute and an empty one give the same empty text, so the host cannot
            // tell them apart by this call.
            return Flat::NewKXStringOfUtf8(value != nullptr ? value : "");
        });
}

KXString TiXmlElement_TextValue(KXXmlElement* element)
{
    return Flat::OnHandle<TiXmlElement>("TiXmlElement_TextValue", element, KXString(nullptr),
        [](TiXmlElement& found) {
            // TinyXML returns text only if the element's first child is a text node. An element
            // that starts with a child element gives the empty text, even if text follows later.
            const char* text = found.GetText();
            return Flat::NewKXStringOfUtf8(text != nullptr ? text : "");
        });
}

KXXmlElement* TiXmlElement_FirstChildElement(KXXmlElement* element)
{
    return Flat::OnHandle<TiXmlElement>("TiXmlElement_FirstChildElement", element,
        static_cast<KXXmlElement*>(nullptr),
        [](TiXmlElement& found) { return Flat::HandleOf<KXXmlElement>(found.FirstChildElement()); });
}

KXXmlElement* TiXmlElement_NextSibling(KXXmlElement* element)
{
    // Steps to the next element of whatever tag, unlike KorvexXMLPropertySets_NextSet, and skips
    // text and comments between elements.
    return Flat::OnHandle<TiXmlElement>("TiXmlElement_NextSibling", element, static_cast<KXXmlElement*>(nullptr),
        [](TiXmlElement& found) { return Flat::HandleOf<KXXmlElement>(found.NextSiblingElement()); });
}
