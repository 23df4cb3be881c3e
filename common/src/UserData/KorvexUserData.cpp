/*
 * Keeps one TinyXML document with cached pointers to its root and the root's two main children,
 * and moves it between XML text, JSON and in-memory views. EnsureRoot fills the pointers that are
 * null and Forget nulls them, so a method that hands out nodes calls EnsureRoot first, and one
 * that clears the document calls Forget with it. Text enters through ReadFromMemory and leaves
 * through Serialize; CloneTo runs one after the other. The JSON methods leave the layout of the
 * known blocks to view classes and pass the remaining ones to a generic converter.
 */
#include "UserData/KorvexUserData.h"

#include <cstring>
#include <limits>
#include <stdexcept>

#include <json/value.h>

#include "Formats/KXTinyXml.h"
#include "Formats/KXXMLUtils.h"
#include "Formats/XmlOneLinePrinter.h"
#include "Library/utils.h"
#include "Text/AsciiCase.h"
#include "UserData/ElementSynchronisationInfo.h"
#include "UserData/GenericBlockJson.h"
#include "UserData/IFCUserData.h"
#include "UserData/UserDataNames.h"
#include "UserData/UserDataXml.h"

using namespace UserDataNames;

namespace {

constexpr char kPsets[] = "Psets";
constexpr char kIfcProperties[] = "IfcProperties";
constexpr char kElementSynchronisation[] = "ElementSynchronisation";
constexpr char kCurrentVersion[] = "1.0";
constexpr char kTooDeepMessage[] = "XML text with elements nested deeper than 1000 levels refused";
static_assert(KXTinyXml::kMaxNestingDepth == 1000, "the message names the limit");

// Throws before the caller has touched the document, so a null or empty name creates nothing, not
// even the root.
const char* CheckedBlockName(const char* name)
{
    if (name == nullptr || *name == '\0')
        throw std::runtime_error("Illegal empty user data name");
    return name;
}

bool HasElementChild(const TiXmlElement& element)
{
    return element.FirstChildElement() != nullptr;
}

// A "Properties" element with a value in any of its holders.
bool HoldsPropertyValue(const TiXmlElement& properties)
{
    for (const TiXmlElement* holder = properties.FirstChildElement(); holder != nullptr;
         holder = holder->NextSiblingElement())
        if (HasElementChild(*holder))
            return true;
    return false;
}

// A "CustomProperties" element with a data block that has content.
bool HoldsBlockContent(const TiXmlElement& customProperties)
{
    for (const TiXmlElement* block = customProperties.FirstChildElement(); block != nullptr;
         block = block->NextSiblingElement())
        if (HasElementChild(*block) || block->FirstAttribute() != nullptr)
            return true;
    return false;
}

// The comparison stops at the end of the prefix, so "PropertiesOld" counts as starting with
// "Properties". "CustomProperties" does not start with "Properties", which keeps the two tests in
// IsDefault apart.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Knows small letters only, which is enough because ToJsonName has lowered the name before asking.
bool IsVowel(char c)
{
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// Needs a name of two characters or more, since it reads the last but one. "box" gives "boxes",
// "batch" "batches", "category" "categories"; "key" has a vowel before the "y" and "path" no "s"
// or "c" before the "h", so both just take an "s".
void AppendPluralEnding(std::string& name)
{
    const char last = name.back();
    const char before = name[name.size() - 2];
    if (last == 's' || last == 'x' || (last == 'h' && (before == 's' || before == 'c')))
        name += "es";
    else if (last == 'y' && !IsVowel(before))
        name.replace(name.size() - 1, 1, "ies");
    else
        name += 's';
}

} // namespace

KorvexUserData::KorvexUserData() = default;

KorvexUserData::KorvexUserData(const KorvexUserData& other) : KXHookedObject(other), m_document(other.m_document)
{
    // The cached pointers are deliberately not copied: they would refer to nodes of the other
    // document. They start null, and this call finds the matching nodes in the copy. The parse
    // error is not taken over either.
    EnsureRoot();
}

KorvexUserData::~KorvexUserData() = default;

// Goes with each clearing of m_document: clearing deletes the nodes, and a pointer left standing
// would make EnsureRoot believe they still exist.
void KorvexUserData::Forget()
{
    m_root = nullptr;
    m_properties = nullptr;
    m_customProperties = nullptr;
}

// Each pointer is tested by itself, so repeated calls are cheap and create nothing twice. The root
// comes first because the other two are looked up beneath it.
void KorvexUserData::EnsureRoot()
{
    if (m_root == nullptr) {
        m_root = &UserDataXml::FindOrCreateChild(m_document, kKorvexUserData);
        // Written whenever the root is located, not just when it is created: a parsed root with
        // another version leaves here with "1.0".
        m_root->SetAttribute(kVersion, kCurrentVersion);
    }
    if (m_properties == nullptr)
        m_properties = &UserDataXml::FindOrCreateChild(*m_root, kProperties);
    if (m_customProperties == nullptr)
        m_customProperties = &UserDataXml::FindOrCreateChild(*m_root, kCustomProperties);
}

int KorvexUserData::ReadFromMemory(const char* text)
{
    m_document.Clear();
    // Clear removes the nodes but not the error state, which would otherwise survive from an
    // earlier parse.
    m_document.ClearError();
    m_parseError.clear();
    // Done before parsing, so that the early returns below leave null pointers and not ones into
    // deleted nodes.
    Forget();
    const KXTinyXml::ParseOutcome outcome = KXTinyXml::ParseDocument(m_document, text != nullptr ? text : "",
        TIXML_ENCODING_UTF8, KXTinyXml::kMaxNestingDepth);
    // Nesting has its own outcome, so the id is composed here: TinyXML's generic error is 1, which
    // gives 123000 + 1 = 123001.
    if (outcome == KXTinyXml::ParseOutcome::TooDeep) {
        m_parseError = kTooDeepMessage;
        return kParseErrorBase + TiXmlBase::TIXML_ERROR;
    }
    // The empty text, TinyXML's "document empty", gives a fresh document.
    const bool empty = m_document.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
    if (outcome == KXTinyXml::ParseOutcome::Malformed && !empty) {
        m_parseError = m_document.ErrorDesc();
        return kParseErrorBase + m_document.ErrorId();
    }
    EnsureRoot();
    return 0;
}

// The pointer leads into m_parseError and holds until the next ReadFromMemory or MakeDefault, or
// the end of the object.
const char* KorvexUserData::GetLastParseErrorMsg() const
{
    return m_parseError.c_str();
}

void KorvexUserData::Serialize(std::string& out) const
{
    out = XmlOneLinePrinter::Print(m_document);
}

// Can be called twice, first to learn the length: for a text of 10 bytes, a call with size 4 or a
// null buffer sets size to 10 and returns -1, and a second call with 10 bytes copies it. The text
// is printed anew on each call, so the document must not change in between.
int KorvexUserData::Serialize(void* buffer, int& size) const
{
    std::string text;
    Serialize(text);
    // Read before size is overwritten with the printed length.
    const int capacity = buffer != nullptr ? size : 0;
    // A length beyond int cannot be reported, so size is set to the largest int and the call fails
    // whatever the capacity.
    if (text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) {
        size = std::numeric_limits<int>::max();
        return -1;
    }
    size = static_cast<int>(text.size());
    if (capacity < size)
        return -1;
    // An empty text succeeds even with a null buffer, which must not be passed to memcpy, not even
    // for zero bytes.
    if (size > 0)
        std::memcpy(buffer, text.data(), text.size());
    return 0;
}

bool KorvexUserData::IsDefault() const
{
    // After a failed parse the nodes may exist while the pointers are null, so the root is looked
    // up then. Being const, the method creates nothing.
    const TiXmlElement* root = m_root != nullptr ? m_root : KXXMLUtils::FirstChildElement(&m_document, kKorvexUserData);
    if (root == nullptr)
        return true;
    // Goes through all children of the root, not just the two cached ones, so content in a
    // repeated "Properties" or "CustomProperties" counts as well.
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (StartsWith(child->Value(), kProperties)) {
            if (HoldsPropertyValue(*child))
                return false;
        } else if (StartsWith(child->Value(), kCustomProperties)) {
            if (HoldsBlockContent(*child))
                return false;
        } else {
            // A child of any other name makes the document non-default, even when that child is
            // empty.
            return false;
        }
    }
    return true;
}

// Unlike ReadFromMemory with an empty text, this creates no root; the next method that calls
// EnsureRoot does.
void KorvexUserData::MakeDefault()
{
    m_document.Clear();
    m_document.ClearError();
    m_parseError.clear();
    Forget();
}

KorvexXMLProperties KorvexUserData::GetProperties()
{
    EnsureRoot();
    return KorvexXMLProperties(*m_properties);
}

KorvexXMLPropertySets KorvexUserData::GetPropertySets()
{
    return KorvexXMLPropertySets(GetData(kPsets));
}

TiXmlElement& KorvexUserData::GetData(const char* name)
{
    CheckedBlockName(name);
    EnsureRoot();
    if (TiXmlElement* block = KXXMLUtils::FirstChildElement(m_customProperties, name))
        return *block;
    // Reached only when a block has to be created: a block already in the document is found
    // without this check, and a refused name throws before its node is added.
    UserDataXml::RequireReadableName(name);
    return *KXXMLUtils::NewChildElementByName(*m_customProperties, name);
}

// A block that GetData has just created has neither attribute nor child, so asking for it does not
// turn this answer to true.
bool KorvexUserData::HasData(const char* name) const
{
    const TiXmlElement* block = KXXMLUtils::FirstChildElement(m_customProperties, name);
    return block != nullptr && (block->FirstAttribute() != nullptr || HasElementChild(*block));
}

// RemoveChild deletes the node, so references to the block from GetData become invalid. A second
// block of the same name stays and is then the one found.
void KorvexUserData::ClearData(const char* name)
{
    CheckedBlockName(name);
    EnsureRoot();
    if (TiXmlElement* block = KXXMLUtils::FirstChildElement(m_customProperties, name))
        m_customProperties->RemoveChild(block);
}

const TiXmlElement* KorvexUserData::GetFirstData() const
{
    return m_customProperties != nullptr ? m_customProperties->FirstChildElement() : nullptr;
}

bool KorvexUserData::CloneTo(KorvexUserData& other) const
{
    std::string text;
    Serialize(text);
    // Reading clears the document first: the text is tried on a scratch document
    // so that one which does not read costs the other nothing.
    KorvexUserData scratch;
    // The qualified name runs this class's own reading on the scratch document.
    if (scratch.KorvexUserData::ReadFromMemory(text.c_str()) != 0)
        return false;
    // A derived class's override runs here, and its result decides the return value. The text is a
    // separate string, so clearing the target cannot damage it.
    return other.ReadFromMemory(text.c_str()) == 0;
}

ElementSynchronisationInfo KorvexUserData::GetElementSynchronisation(const std::string& elementId)
{
    return ElementSynchronisationInfo(GetData(kElementSynchronisation), elementId);
}

bool KorvexUserData::HasElementSynchronisation() const
{
    return HasData(kElementSynchronisation);
}

int KorvexUserData::ToJson(Json::Value& out)
{
    // Also roots the document, which makes m_customProperties usable in the loop below.
    KorvexXMLProperties properties = GetProperties();
    if (!properties.IsEmpty())
        properties.ToJson(out["properties"]);
    int generic = 0;
    for (const TiXmlElement* block = m_customProperties->FirstChildElement(); block != nullptr;
         block = block->NextSiblingElement()) {
        if (CUtils::StringsEqualsCaseInsensitive(block->ValueStr(), kIfcProperties)) {
            WriteIfcJson(out["ifc_properties"]);
        } else if (CUtils::StringsEqualsCaseInsensitive(block->ValueStr(), kPsets)) {
            // Stays null when no set has properties, so the key "psets" then appears with a null
            // value.
            Json::Value psets;
            GetPropertySets().ToJson(psets);
            out["psets"] = std::move(psets);
        } else {
            Json::Value converted;
            GenericBlockJson::Convert(*block, converted);
            // "ElementSynchronisation" becomes "element_synchronisation", the key SetFromJson
            // reads. Of two blocks with the same JSON name the later one replaces the earlier.
            out[ToJsonName(block->Value(), false)] = std::move(converted);
            ++generic;
        }
    }
    return generic;
}

void KorvexUserData::WriteIfcJson(Json::Value& out)
{
    IFCUserData(GetData(kIfcProperties)).ToJSON(out);
}

void KorvexUserData::NormaliseIfcData()
{
    // Making the view over the block normalises it.
    IFCUserData normalised(GetData(kIfcProperties));
}

void KorvexUserData::SetFromJson(const Json::Value& in)
{
    // Anything but an object, null included, changes nothing.
    if (!in.isObject())
        return;
    if (in.isMember("properties"))
        GetProperties().SetFromJson(in["properties"]);
    if (in.isMember("psets"))
        GetPropertySets().SetFromJson(in["psets"]);
    if (in.isMember("ifc_properties"))
        NormaliseIfcData();
    if (in.isMember("element_synchronisation")) {
        TiXmlElement& block = GetData(kElementSynchronisation);
        ElementSynchronisationInfo info(block, "");
        info.SetFromJson(in["element_synchronisation"]);
        // Comes last, so that the block receives the record after the JSON has been applied to it.
        info.ToXml(block);
    }
}

// Only the first capital of a run gets an underscore: "IfcProperties" gives "ifc_properties",
// "IFCData" gives "ifcdata".
std::string KorvexUserData::ToJsonName(const char* name, bool plural)
{
    if (name == nullptr)
        name = "_";
    std::string jsonName;
    bool afterCapital = false;
    for (const char* c = name; *c != '\0'; ++c) {
        const bool capital = *c >= 'A' && *c <= 'Z';
        // The test against the start of the name keeps a leading capital from producing a leading
        // underscore.
        if (capital && c != name && !afterCapital)
            jsonName += '_';
        jsonName += AsciiLower(*c);
        afterCapital = capital;
    }
    // A shorter name is returned without an ending, because AppendPluralEnding reads two
    // characters.
    if (plural && jsonName.size() >= 2)
        AppendPluralEnding(jsonName);
    return jsonName;
}

// The ending is added to the singular and the results compared, so nothing is derived from the
// plural: "Category" and "Categories" both give "categories".
bool KorvexUserData::IsPluralName(const char* singular, const char* plural)
{
    return ToJsonName(plural, false) == ToJsonName(singular, true);
}
