#pragma once
// The view of the "Psets" block of a user-data document: each child "Pset" is one
// property set, keyed by its attribute "Guid" and usually named by "Name"; each
// child element of a set is one property (created from JSON as "Property"), keyed
// within the set by its "Guid", its text the value. Attribute texts compare
// exactly; a missing attribute counts as the empty text. The view owns nothing.
#include <string>

#include <tinyxml.h>

#include "Diagnostics/KXHookedObject.h"
#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport KorvexXMLPropertySets : public KXHookedObject {
public:
    explicit KorvexXMLPropertySets(TiXmlNode& psetsElement);

    // The first "Pset"; null when there is none.
    TiXmlElement* GetFirstPset();
    // The first set with that "Guid" (or "Name"); when there is none, a new "Pset"
    // with only that attribute is appended.
    TiXmlElement& GetPsetByGuid(const std::string& guid);
    TiXmlElement& GetPsetByName(const std::string& name);
    TiXmlElement& GetPsetByName(const std::wstring& name);
    // Removes every child of the block; its attributes stay.
    void Clear();
    // Replaces the sets by XML text of one element (UTF-8): the block's children
    // are removed, then the text's outer element lends its attributes and children
    // to the block, which keeps its name. Bad text is not reported: what the parser
    // took before the error stays. Text that would nest the document deeper than
    // the parser's limit takes nothing.
    void SetFromSerializedData(const std::string& text);

    // One member per set that has properties, keyed by its "Guid": the set's
    // attributes under their own names, and "properties" keyed by each property's
    // "Guid" with its attributes and "Value" (its text). Sets or properties that
    // share a key merge, later attributes winning.
    void ToJson(Json::Value& out) const;
    // For each member with "properties": the set of that Guid (created when
    // missing) takes the other members as attributes (JSON string forms); each
    // property, found by its Guid or appended as "Property", takes "Value" as its
    // text and every other member as an attribute (null removes it), or a plain
    // value as its text. Property values must be JSON strings: the JSON library's
    // type errors pass on. Attribute names that cannot stand in the printed
    // document are refused with KXException.
    void SetFromJson(const Json::Value& in);

private:
    TiXmlElement& PsetBy(const char* attribute, const std::string& value);
    static void SetPropertyFromJson(TiXmlElement& set, const std::string& key, const Json::Value& value);

    TiXmlElement* m_psets;
};
