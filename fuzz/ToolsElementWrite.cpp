// Fuzz target: element POST bodies written into a small model of the host
// stand-in (built and opened once, copied back before every input) by the tools
// add-on's element handler, as one undo step, for the four
// kinds that are written (the first byte picks the kind and whether the body
// names a planted element; the rest is the body). The fake base add-on keeps the
// user data. Every body must be written or refused without a crash or a
// sanitizer report, and nothing may change but the named element, or one new
// element, and the solid links.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <map>
#include <string>

#include <json/value.h>

#include "Addon/ModifyOperation.h"
#include "Api/ErrorCodes.h"
#include "Binding/HostTable.h"
#include "Diagnostics/exceptions.h"
#include "GS/Guid.h"
#include "Handlers/ElementHandler.h"
#include "Platform/HostLoop.h"
#include "Project/ProjectBuilder.h"
#include "Project/ProjectJson.h"
#include "Runtime/AddonHost.h"
#include "Runtime/FunctionTable.h"

namespace {

struct Kind {
    TElementType type;
    int planted; // index of the planted element of the kind
};
constexpr Kind kKinds[] = {{EElementWall, 0}, {EElementWindow, 1}, {EElementObject, 2}, {EElementZone, 3}};

Host::LibraryParameter Number(const char* name, double value)
{
    Host::LibraryParameter parameter;
    std::snprintf(parameter.name, sizeof parameter.name, "%s", name);
    parameter.value = value;
    return parameter;
}

// Stories at 0 and 3 m, an ordinary layer 1 and a locked layer 2, a wall with a window, an object whose
// part has a number and a 1 x 2 text array, a zone; the planted elements' GUIDs.
HostProject::Project SmallModel(std::vector<API_Guid>& guids)
{
    HostProject::ProjectBuilder builder;
    builder.AddStory("First", 3.0);
    builder.AddLayer("Elements");
    builder.AddLayer("Locked", Host::LayerLocked);
    Host::WallData wall;
    wall.end = {4, 0};
    wall.thickness = 0.3;
    wall.height = 3;
    const API_Guid wallGuid = builder.AddWall(wall);
    HostProject::LibraryPart part;
    part.uniqueId = "part";
    part.parentId = "parent";
    part.documentName = GS::UniString::FromUtf8("Part");
    const Int32 index = builder.AddLibraryPart(part);
    Host::LibraryParameter texts = Number("T", 0);
    texts.type = Host::TextParameter;
    texts.arrayFlag = Host::ArrayParameter;
    texts.dimension1 = 1;
    texts.dimension2 = 2;
    builder.Get().Edits().partParameters[index] = {Number("A", 1), texts};
    builder.Get().Edits().partArrayTexts[index] = std::u16string(u"a\0b\0", 4);
    Host::OpeningData window;
    window.libraryPart = index;
    const API_Guid windowGuid = builder.AddOpening(Host::WindowElement, wallGuid, window);
    API_Element object;
    object.object.libraryPart = index;
    const API_Guid objectGuid = builder.AddElement(Host::ObjectElement, object);
    builder.Get().FindElement(objectGuid)->parameters = builder.Get().Edits().partParameters[index];
    builder.Get().FindElement(objectGuid)->arrayTexts = std::u16string(u"c\0d\0", 4);
    const API_Guid zoneGuid = builder.AddZone({{0, 0}, {4, 0}, {4, 3}}, "Zone", "1", 0);
    guids = {wallGuid, windowGuid, objectGuid, zoneGuid};
    return builder.Build();
}

HostRuntime::AddonHost& TheHost()
{
    static HostRuntime::AddonHost host;
    return host;
}

// Loads the fake base add-on (which keeps user data) and the test add-on, whose
// function table the handler calls through.
void StartHost()
{
    const std::filesystem::path folder(KORVEX_HOST_ADDON_DIR);
    HostRuntime::AddonHost& host = TheHost();
    if (!host.Load(folder / "fake" / "KorvexFakeBase.apx").empty() || !host.Load(folder / "test" / "KorvexTestAddon.apx").empty())
        std::abort();
    host.Initialize();
    static HostRuntime::FunctionTable table = HostRuntime::BuildFunctionTable(host.Find("KorvexTestAddon")->Token(), {});
    Binding::HostTable::Receive(table.data());
}

// The dump's elements by GUID.
std::map<std::string, Json::Value> ElementsOf(const Json::Value& dump)
{
    std::map<std::string, Json::Value> elements;
    for (const Json::Value& element : dump["elements"])
        elements[element["guid"].asString()] = element;
    return elements;
}

// Without a named element the body may only create one: it names none and
// deletes none.
void KeepToOneElement(Json::Value& body, bool named)
{
    if (!body.isObject())
        return;
    body.removeMember("delete_elements");
    if (named)
        return;
    body.removeMember("elements");
    if (body["header"].isObject())
        body["header"].removeMember("id");
}

// Nothing changed but the named element, one new element and the solid links.
bool OnlyTheElementChanged(Json::Value before, Json::Value after, const std::string& named)
{
    const std::map<std::string, Json::Value> was = ElementsOf(before);
    const std::map<std::string, Json::Value> is = ElementsOf(after);
    if (is.size() < was.size() || is.size() > was.size() + 1)
        return false;
    for (const auto& [guid, element] : was) {
        const auto found = is.find(guid);
        if (found == is.end() || (guid != named && found->second != element))
            return false;
    }
    for (const char* changing : {"elements", "solidLinks"}) {
        before.removeMember(changing);
        after.removeMember(changing);
    }
    return before == after;
}

// The small model as the host holds it once open, its planted elements and its
// dump: built once per process; every input starts from a copy of it.
struct Model {
    HostProject::Project project;
    std::vector<API_Guid> guids;
    Json::Value dump;
};

const Model& TheModel()
{
    static const Model model = [] {
        StartHost();
        Model opened;
        TheHost().OpenProject(SmallModel(opened.guids));
        opened.project = TheHost().GetProject();
        opened.dump = HostProject::DumpProject(opened.project);
        return opened;
    }();
    return model;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Model& model = TheModel();
    if (size == 0)
        return 0;
    Json::Value body;
    if (!ElementHandlerBase::ParseBody(std::string(reinterpret_cast<const char*>(data + 1), size - 1), body))
        return 0;
    // The model as built, and the host's record of debug lines emptied: nothing
    // the host keeps grows from input to input.
    TheHost().GetProject() = model.project;
    TheHost().Record().Clear();
    const Kind& kind = kKinds[data[0] % std::size(kKinds)];
    const std::string named = (data[0] & 0x80) ? GS::Guid(model.guids[kind.planted]).ToString() : std::string();
    KeepToOneElement(body, !named.empty());
    ElementHandler handler;
    handler.Bind(nullptr);
    ModifyOperation operation(&handler, nullptr, kind.type, body, named);
    TheHost().Undo().Run(TheHost().GetProject(), "Modify elements", [&operation]() {
        try {
            operation.Apply();
        } catch (const KXException&) {
        } catch (const Json::Exception&) {
        }
        return NoError;
    });
    Platform::HostLoop::Drain();
    TheHost().Undo().Clear();
    if (!OnlyTheElementChanged(model.dump, HostProject::DumpProject(TheHost().GetProject()), named))
        std::abort();
    return 0;
}
