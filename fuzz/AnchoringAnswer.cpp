// The anchoring plug-in's answer: its text is parsed as the plug-in manager
// parses it (a bounded depth, never an exception), and every item of its
// "geometry" is read as a face with its "anchor_def", either read or refused with
// the JSON library's exception, never anything else. The faces read are then
// worked into each other as a wall's own and joined faces and written as input
// faces again, which must never fail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <json/value.h>

#include "Etics/AnchoringInput.h"
#include "Plugins/PluginFiles.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The answer is parsed as the plug-in manager parses every plug-in answer.
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value answer;
    if (!PluginFiles::ParseJson(text, answer) || !answer.isObject() || !answer["geometry"].isArray())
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
