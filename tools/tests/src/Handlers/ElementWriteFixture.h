#pragma once
// A planted model for the element writers: three stories (0, 3 and 6 m), a
// locked and a hidden layer, a wall with two more walls beside it, an object and
// a window with library parts whose parameters (arrays included) differ from the
// parts' own, and a zone; with posting, the model dump and the host's call logs.
#include <string>
#include <vector>

#include <json/value.h>

#include "src/Handlers/ElementRouteFixture.h"

namespace korvex::test {

struct PlantedModel {
    API_Guid wall;
    API_Guid left;
    API_Guid right;
    API_Guid object;
    API_Guid window;
    API_Guid zone;
    Int32 objectPart = 0;
    Int32 windowPart = 0;
    Int16 locked = 0;
    Int16 hidden = 0;
};

class ElementWriteTest : public ElementRouteTest {
protected:
    // Plants the model into the builder and opens it.
    void Plant();
    // The defaults of walls, objects, windows and zones: on story 2, pen 9.
    void PlantDefaults();
    HttpResponse Post(const std::string& path, const std::string& body);
    // The answer's JSON body (null when there is none).
    static Json::Value BodyOf(const HttpResponse& response);
    std::string Dump();
    const std::vector<std::string>& WriteCalls() { return Project().Edits().writeCalls; }
    const std::vector<std::string>& ParameterCalls() { return Project().Edits().parameterCalls; }
    // The user data text that the base add-on keeps on the element; empty for none.
    std::string StoredUserData(const API_Guid& guid);

    PlantedModel planted;
};

Host::LibraryParameter Parameter(const char* name, Int32 type, double value, const char16_t* text = u"");
Host::LibraryParameter ArrayParameter(const char* name, Int32 type, Int32 rows, Int32 columns, Int32 start);

} // namespace korvex::test
