// GeometryConvertor::Run: the request and answer documents of the thermal-bridge
// export, a golden building, and requests that must answer "error" rather than
// throw.
#include <gtest/gtest.h>
#include <json/value.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Thermal/GeometryConvertor.h"
#include "support/GoldenJson.h"
#include "support/TempDir.h"
#include "support/ToolRun.h"

namespace {

using korvex::test::ParseJson;

// Holds the golden building's request and its expected XML. The path comes from the
// KORVEX_TEST_DATA_DIR macro, so the tests do not depend on the working directory.
const std::filesystem::path kData = std::filesystem::path(KORVEX_TEST_DATA_DIR) / "Thermal";

// Uses a fresh convertor and a null answer for each call, so a member found in the result was put
// there by this Run and nothing carries over between requests. A test about what Run does to an
// answer that already has members must call Run itself, as BadRequestsAnswerError does.
Json::Value Convert(const Json::Value& request)
{
    Json::Value answer;
    GeometryConvertor().Run(request, answer);
    return answer;
}

// Builds a unit cube with outward normals, its outlines counter-clockwise seen from outside and
// its outside normal along +x. The text in extra is pasted between the end of the shapes list and
// the closing brace, so it must be empty or begin with a comma, as in , "operation": "thermiq".
Json::Value OneBoxRequest(const char* extra)
{
    return ParseJson(std::string(R"({"shapes": [{"faces": [
        {"normal": {"x": 0, "y": 0, "z": -1}, "outline": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 1, "y": 1, "z": 0}, {"x": 1, "y": 0, "z": 0}]},
        {"normal": {"x": 0, "y": 0, "z": 1}, "outline": [{"x": 0, "y": 0, "z": 1}, {"x": 1, "y": 0, "z": 1}, {"x": 1, "y": 1, "z": 1}, {"x": 0, "y": 1, "z": 1}]},
        {"normal": {"x": 0, "y": -1, "z": 0}, "outline": [{"x": 0, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 0}, {"x": 1, "y": 0, "z": 1}, {"x": 0, "y": 0, "z": 1}]},
        {"normal": {"x": 1, "y": 0, "z": 0}, "outline": [{"x": 1, "y": 0, "z": 0}, {"x": 1, "y": 1, "z": 0}, {"x": 1, "y": 1, "z": 1}, {"x": 1, "y": 0, "z": 1}]},
        {"normal": {"x": 0, "y": 1, "z": 0}, "outline": [{"x": 1, "y": 1, "z": 0}, {"x": 0, "y": 1, "z": 0}, {"x": 0, "y": 1, "z": 1}, {"x": 1, "y": 1, "z": 1}]},
        {"normal": {"x": -1, "y": 0, "z": 0}, "outline": [{"x": 0, "y": 1, "z": 0}, {"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 0, "z": 1}, {"x": 0, "y": 1, "z": 1}]}],
        "outside_normal": {"x": 1, "y": 0, "z": 0}}])") + extra + "}");
}

// The XML parsed by Python's xml.etree; prints what expression gives for the root r.
int ParseWithPython(const std::string& xml, const std::string& expression, std::string* output)
{
    korvex::test::TempDir folder;
    // The XML travels through a file, named to the script as sys.argv[1], so its quotes and line
    // breaks never need escaping inside the Python source.
    korvex::test::WriteFile(folder / "model.xml", xml);
    // The expression becomes the argument of sys.stdout.write and so must yield a string; a count
    // has to be wrapped in str(). No newline is added, which lets callers compare the output
    // directly. XML that is not well formed raises in E.parse, and Python then exits with a
    // non-zero code.
    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "r = E.parse(sys.argv[1]).getroot()\n"
                               "sys.stdout.write(" + expression + ")\n";
    return korvex::test::RunTool({"python3", "-c", script, (folder / "model.xml").string()}, output);
}

TEST(GeometryConvertorRun, Operations)
{
    struct Case {
        const char* why;
        const char* extra;
        bool converts;
    };
    // The operation is compared with case, so "Thermiq" is a different operation, while an empty
    // text counts the same as a missing member.
    const Case cases[] = {{"no operation converts", "", true},
        {"\"thermiq\" converts", R"(, "operation": "thermiq")", true},
        {"another operation does not", R"(, "operation": "Thermiq")", false},
        {"an empty operation converts", R"(, "operation": "")", true}};
    for (const Case& c : cases) {
        const Json::Value answer = Convert(OneBoxRequest(c.extra));
        // An operation that is not recognised is no error: the answer merely lacks the blocks and
        // the report.
        EXPECT_EQ(answer.isMember("blocks"), c.converts) << c.why;
        EXPECT_EQ(answer.isMember("report"), c.converts) << c.why;
        // No case sets generate_xml, so XML must be absent even where the conversion ran.
        EXPECT_FALSE(answer.isMember("xml")) << c.why;
        EXPECT_FALSE(answer.isMember("error")) << c.why;
    }
}

TEST(GeometryConvertorRun, XmlWithAnotherOperationDescribesTheEmptyModel)
{
    const Json::Value answer = Convert(OneBoxRequest(R"(, "operation": "other", "generate_xml": true)"));
    // Comparing the whole list of names also rules out blocks, report and error. The XML is
    // therefore made on request, whatever the operation, but from a model in which nothing was
    // converted.
    EXPECT_EQ(answer.getMemberNames(), std::vector<std::string>{"xml"});
    const std::string xml = answer["xml"].asString();
    EXPECT_NE(xml.find("Exporter: 'Korvex'"), std::string::npos);
    // The name is empty because the request gives no project_name.
    EXPECT_NE(xml.find("<MeshBlock3D name=\"\""), std::string::npos);
    // The space after the name keeps the search from matching a longer element name that starts
    // with Block3D.
    EXPECT_EQ(xml.find("<Block3D "), std::string::npos);
}

TEST(GeometryConvertorRun, AnswerFedBackConvertsAgain)
{
    const Json::Value first = Convert(OneBoxRequest(""));
    // The counts below rest on this one: one block read back from the first answer plus one
    // converted again from the shape makes two. The report is not carried over in the same way and
    // stays at one entry.
    ASSERT_EQ(first["blocks"].size(), 1u);
    const Json::Value second = Convert(first);
    EXPECT_EQ(second["blocks"].size(), 2u) << "the first answer's block stays in the model";
    EXPECT_EQ(second["report"].size(), 1u);
}

TEST(GeometryConvertorRun, BadRequestsAnswerError)
{
    // These fail in different ways: a text for a number, an object for a text, a text for a flag,
    // a coordinate of 1e300, a number for a vector, and a root that is not an object.
    const char* const requests[] = {
        R"({"blocks": [{"lambda": "much"}]})",
        R"({"operation": {}})",
        R"({"generate_xml": "yes please"})",
        R"({"shapes": [{"faces": [{"outline": [{"x": 1e300, "y": 0, "z": 0}]}]}]})",
        R"({"shapes": [{"faces": [{"outline": [{"x": 0, "y": 0, "z": 0}]}], "outside_normal": 5}]})",
        R"([1, 2])",
    };
    for (const char* request : requests) {
        // The answer starts with a member of the caller's own, to show that a failing Run adds the
        // error and leaves what was there in place.
        Json::Value answer(Json::objectValue);
        answer["kept"] = true;
        EXPECT_NO_THROW(GeometryConvertor().Run(ParseJson(request), answer)) << request;
        EXPECT_TRUE(answer.isMember("error")) << request;
        // No partial result may accompany the error.
        EXPECT_FALSE(answer.isMember("blocks")) << request;
        EXPECT_TRUE(answer["kept"].asBool()) << request;
    }
}

TEST(GeometryConvertorRun, ValuesThatAreNotFiniteNumbersAnswerError)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* why;
        // Changes one value in a request that otherwise converts, so the error can be traced to
        // that value alone. NaN and infinity have no literal in JSON, so those cases put the
        // double straight into the parsed value.
        std::function<void(Json::Value&)> spoil;
        std::string error;
    };
    // The material has a name because the expected messages quote it.
    const std::string material = R"(, "materials": [{"id": 0, "name": "Beton", "thermal_conductivity": 1.5}])";
    // Indexing a missing member of a Json::Value creates it, so the cases can fill blocks,
    // sandwich_properties and thermal_properties although the request has none. The text 1e999
    // exceeds the largest double, about 1.8e308, and must be refused like a written infinity.
    const Case cases[] = {
        {"a conductivity given as the text nan", [](Json::Value& r) { r["materials"][0]["thermal_conductivity"] = "nan"; },
            "The value thermal_conductivity of material \"Beton\" is not a finite number"},
        {"a density given as the text inf", [](Json::Value& r) { r["materials"][0]["density"] = "inf"; },
            "The value density of material \"Beton\" is not a finite number"},
        {"an emissivity of minus infinity", [](Json::Value& r) { r["materials"][0]["emissivity2"] = "-Infinity"; },
            "The value emissivity2 of material \"Beton\" is not a finite number"},
        {"a conductivity that is not a number", [nan](Json::Value& r) { r["materials"][0]["thermal_conductivity"] = nan; },
            "The value thermal_conductivity of material \"Beton\" is not a finite number"},
        {"a block of the request", [inf](Json::Value& r) { r["blocks"][0]["material_name"] = "EPS"; r["blocks"][0]["cp"] = inf; },
            "The value cp of a block of material \"EPS\" is not a finite number"},
        {"a condition value", [inf](Json::Value& r) { r["sandwich_properties"][0]["external"]["conditions"]["January"]["Te"] = -inf; },
            "The external condition value January Te of composite 0 is not a finite number"},
        {"a safety margin", [](Json::Value& r) { r["sandwich_properties"][0]["internal"]["safety_rh_margin"] = "nan"; },
            "The internal condition value safety_rh_margin of composite 0 is not a finite number"},
        {"a climate temperature given as the text nan", [](Json::Value& r) { r["thermal_properties"]["ExteriorTemperature"] = "nan"; },
            "The climate value ExteriorTemperature is not a finite number"},
        {"a soil conductivity given as the text -inf", [](Json::Value& r) { r["thermal_properties"]["GroundLambda"] = "-inf"; },
            "The climate value GroundLambda is not a finite number"},
        {"an altitude beyond every double", [](Json::Value& r) { r["thermal_properties"]["Altitude"] = "1e999"; },
            "The climate value Altitude is not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Built anew for each case, so a value spoiled by one case cannot cause the error expected
        // by the next.
        Json::Value request = OneBoxRequest(material.c_str());
        request["generate_xml"] = true;
        request["export_boundary_conditions"] = true;
        c.spoil(request);
        const Json::Value answer = Convert(request);
        // The error stands alone: neither blocks nor the XML that was asked for may appear beside
        // it.
        EXPECT_EQ(answer.getMemberNames(), std::vector<std::string>{"error"});
        EXPECT_EQ(answer["error"].asString(), c.error);
    }
    // The same request with finite values converts.
    Json::Value request = OneBoxRequest(material.c_str());
    request["generate_xml"] = true;
    const Json::Value answer = Convert(request);
    EXPECT_FALSE(answer.isMember("error")) << answer["error"].asString();
    EXPECT_TRUE(answer.isMember("xml"));
    // Climate values reach the model only with the boundary conditions, and only
    // those written as numbers must be numbers: a city may be called Nan.
    request["thermal_properties"]["ExteriorTemperature"] = "nan";
    EXPECT_FALSE(Convert(request).isMember("error"));
    request["export_boundary_conditions"] = true;
    // Replaces the text nan set above, which would be refused now that the boundary conditions are
    // exported. The decimal comma is accepted as a number and must reach the XML as it was
    // written.
    request["thermal_properties"]["ExteriorTemperature"] = "-13,5";
    request["thermal_properties"]["City"] = "Nan";
    const Json::Value climate = Convert(request);
    EXPECT_FALSE(climate.isMember("error")) << climate["error"].asString();
    EXPECT_NE(climate["xml"].asString().find("Lokalita=\"Nan\""), std::string::npos);
    EXPECT_NE(climate["xml"].asString().find("TeplotaVenkovni=\"-13,5\""), std::string::npos);
}

TEST(GeometryConvertorRun, FlatEntryPoint)
{
    EXPECT_EQ(GC_Compute(), 0);
}

TEST(GeometryConvertorRun, GoldenBuilding)
{
    const Json::Value request = ParseJson(korvex::test::ReadFile(kData / "building_request.json"));
    ASSERT_TRUE(request.isObject());
    Json::Value answer = Convert(request);
    ASSERT_FALSE(answer.isMember("error")) << answer["error"].asString();
    const std::string xml = answer["xml"].asString();
    // The XML is compared with a file of its own, so it is taken out before the rest of the answer
    // is matched with the JSON golden.
    answer.removeMember("xml");
    EXPECT_TRUE(korvex::test::MatchesGolden(answer, "Thermal/building_answer.json"));
    // The file is rewritten before it is read for the comparison, so with the variable set the
    // check below compares the XML with itself. The changed file has to be looked over by hand.
    if (std::getenv("KORVEX_UPDATE_GOLDEN") != nullptr)
        korvex::test::WriteFile(kData / "building.xml", xml);
    EXPECT_EQ(xml, korvex::test::ReadFile(kData / "building.xml"));
    std::string output;
    // A second parser confirms that the XML is well formed and counts the elements named exactly
    // Block3D at any depth, which must equal the number of blocks in the JSON answer.
    ASSERT_EQ(ParseWithPython(xml, "str(len(r.findall('.//Block3D')))", &output), 0) << output;
    EXPECT_EQ(output, std::to_string(answer["blocks"].size()));
}

TEST(GeometryConvertorRun, NamesThatNeedEscapingReadBack)
{
    // The space after \x01 ends the hex escape; a hex digit there would become part of it. XML 1.0
    // cannot hold this control character even as a reference, so it is dropped and two spaces meet
    // in readBack. The tab must survive, although a parser turns a literal tab in an attribute
    // into a space, so it has to be written as a character reference.
    const std::string name = "Dům \"A\" & <B> -- \x01 tab\there";
    const std::string readBack = "Dům \"A\" & <B> --  tab\there";
    Json::Value request = OneBoxRequest(R"(, "generate_xml": true, "layers": [{"thickness": 1, "material_index": 1}])");
    request["project_name"] = name;
    // XML comments may not contain a double hyphen, so a signer copied unchanged into one would
    // make the parse below fail.
    request["signer"] = "me--you";
    // Matches the material_index of the layer, through which the block gets its material name.
    request["materials"][0]["id"] = 1;
    request["materials"][0]["name"] = name;
    request["shapes"][0]["layers"][0]["material_index"] = 1;
    const std::string xml = Convert(request)["xml"].asString();
    std::string output;
    ASSERT_EQ(ParseWithPython(xml, "r.get('name') + '|' + r.find('.//Block3D').get('materialName')", &output), 0)
        << output << "\n" << xml;
    EXPECT_EQ(output, readBack + "|" + readBack);
}

} // namespace
