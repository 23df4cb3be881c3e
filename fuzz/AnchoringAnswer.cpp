// The anchoring plug-in's answer: its text is parsed as JSON and every item of its
// "geometry" is read as a face with its "anchor_def", either read or refused with
// the JSON library's exception, never anything else. The faces read are then
// worked into each other as a wall's own and joined faces and written as input
// faces again, which must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>

#include "Etics/AnchoringInput.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value answer;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &answer, &errors) || !answer.isObject() ||
        !answer["geometry"].isArray())
        return 0;
    std::vector<Poly3D> own;
    std::vector<Poly3D> joined;
    for (const Json::Value& item : answer["geometry"]) {
        try {
            const KorvexBase::AnchoringItem read = KorvexBase::ReadAnchoringItem(item);
            (own.size() <= joined.size() ? own : joined).push_back(read.face);
        } catch (const Json::Exception&) {
        }
    }
    const std::size_t count = own.size() + joined.size();
    Json::Value input;
    Require(KorvexBase::CanTakeFaces(input));
    for (const Poly3D& face : KorvexBase::MergeJoinedFaces(std::move(own), std::move(joined))) {
        KorvexBase::AppendFace(input, face, KorvexBase::AnchorDefinition(answer["composites"], 3));
    }
    Require(input["data"]["geometry"].size() <= count);
    return 0;
}
