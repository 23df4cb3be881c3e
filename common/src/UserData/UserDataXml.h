#pragma once
// Small XML helpers that the user-data document, its views and the IFC property
// model share. Internal to the library.
#include <string>

#include <tinyxml.h>

namespace UserDataXml {

// The child element of that name, appended when missing. Throws KXException for
// an empty name.
TiXmlElement& FindOrCreateChild(TiXmlNode& parent, const char* name);

// The text of the element's child "Name"; empty when it has none.
std::string NameOf(const TiXmlElement& element);
// The first child element of that element name whose "Name" is the name; null
// when there is none.
TiXmlElement* FindByName(TiXmlElement& parent, const char* elementName, const std::string& name);
// The same, appended with a "Name" of that text when there is none.
TiXmlElement& FindOrCreateByName(TiXmlElement& parent, const char* elementName, const std::string& name);

// Throws KXException unless TinyXML reads the name back as an element or attribute
// name: a name that it cannot read would make the whole printed document
// unreadable the next time it is parsed.
void RequireReadableName(const std::string& name);

// The deepest element nesting that text may have whose outer element takes the
// place of the given element (or whose children are moved under it), so that the
// document stays within the nesting that the parser accepts.
int NestingAllowedAt(const TiXmlElement& element);

// The number as "%.17Lf" prints it in the C locale: fixed notation, 17 decimals.
std::string FixedSeventeenDecimals(double value);

} // namespace UserDataXml
