#pragma once
// The attribute routes of the tools add-on over the loopback address, with the
// element routes' client (every JSON answer is also read by Python's json module)
// and helpers that reach into the open project.
#include <string>

#include "Api/AttributeTypes.h"
#include "src/Handlers/ElementRouteFixture.h"

namespace korvex::test {

// The JSON value of the text.
Json::Value ParseJson(const std::string& text);

class AttributeRouteTest : public ElementRouteTest {
protected:
    HostProject::ProjectAttribute& Attribute(Int32 type, Int16 index);
    // The JSON answer of a POST; the status must be the expected one.
    Json::Value Post(const std::string& path, const std::string& body, int status = 200);
    // A POST whose set fails: the host step's KXException reaches the add-on's
    // alert, whose message is answered; the request must not succeed.
    std::string FailingPost(const std::string& path, const std::string& body);
    // The project as the host dumps it, with the building materials' texts.
    std::string Dump();
    // Stores the attribute's user data as the base add-on keeps it, in the data version.
    void StoreUserData(Int32 type, Int16 index, const std::string& text, Int32 version = 1);
    bool HasUserData(Int32 type, Int16 index);
};

} // namespace korvex::test
