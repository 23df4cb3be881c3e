#include "Thermal/GeometryConvertor.h"

#include <exception>
#include <utility>

#include <json/value.h>

#include "Thermal/GeometryConvertorInput.h"

namespace {

// The request member read as text, or "" when missing.
std::string OperationOf(const Json::Value& in)
{
    const Json::Value& operation = in["operation"];
    return operation.isNull() ? std::string() : operation.asString();
}

bool FlagOf(const Json::Value& in, const char* name)
{
    const Json::Value& flag = in[name];
    return !flag.isNull() && flag.asBool();
}

// The answer's members for the request; throws what the readers and the
// conversion throw.
void Answer(const Json::Value& in, Json::Value& answer)
{
    const std::string operation = OperationOf(in);
    GeometryConvertorInput model;
    if (operation.empty() || operation == "thermiq") {
        model.FromJson(in);
        GeometryConvertor::Compute(model);
        model.ToJson(answer);
    }
    if (FlagOf(in, "generate_xml")) {
        std::string xml;
        GeometryConvertor::WriteXml(model, xml, FlagOf(in, "export_boundary_conditions"));
        answer["xml"] = std::move(xml);
    }
}

void SetError(Json::Value& out, const char* message)
{
    if (!out.isObject())
        out = Json::Value(Json::objectValue);
    out["error"] = message;
}

} // namespace

GeometryConvertor::GeometryConvertor() = default;

void GeometryConvertor::Run(const Json::Value& in, Json::Value& out)
{
    // The answer is built apart, so that a request that fails adds only "error".
    Json::Value answer = out;
    try {
        Answer(in, answer);
    } catch (const std::exception& error) {
        SetError(out, error.what());
        return;
    } catch (...) {
        SetError(out, "The conversion failed");
        return;
    }
    out = std::move(answer);
}

extern "C" int GC_Compute()
{
    GeometryConvertorInput model;
    GeometryConvertor::Compute(model);
    return 0;
}
