// The converter's entry points as the thermal-bridge export and plain-function
// hosts reach them: through the shared library's exported interface only.
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <json/value.h>

#include "Thermal/GeometryConvertor.h"
#include "Thermal/GeometryConvertorInput.h"

namespace {

TEST(ThermalExports, RunConvertsThroughTheLibrary)
{
    GeometryConvertorInput model;
    Shape3DP shape;
    model.shapes.push_back(shape);
    Json::Value request;
    model.ToJson(request);
    request["generate_xml"] = true;
    Json::Value answer;
    GeometryConvertor().Run(request, answer);
    EXPECT_FALSE(answer.isMember("error"));
    EXPECT_EQ(answer["report"].size(), 1u);
    EXPECT_TRUE(answer["xml"].asString().ends_with("</MeshBlock3D>"));
}

TEST(ThermalExports, FlatEntryPointHasItsPlainName)
{
    void* symbol = dlsym(RTLD_DEFAULT, "GC_Compute");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(reinterpret_cast<int (*)()>(symbol)(), 0);
}

} // namespace
