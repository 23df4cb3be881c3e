#pragma once
// The generic rule that turns any data block of a user-data document into JSON:
// attributes become members under their JSON names; a child element whose name
// occurs once becomes a member, converted by the same rule; children of a name
// that repeats, and every child of a plural container (an element whose children
// all bear the singular of its name), are gathered in arrays: the value itself
// when all children bear one name and the element has no attributes, else the
// member under the plural JSON name. An element without children gives its text
// (with attributes, under "value"), or null. Where an array goes to a member that
// already holds another value, the array begins with that value. Internal to the
// library.
#include <tinyxml.h>

namespace Json {
class Value;
}

namespace GenericBlockJson {

// Converts the element into out, which must be null.
void Convert(const TiXmlElement& element, Json::Value& out);

} // namespace GenericBlockJson
