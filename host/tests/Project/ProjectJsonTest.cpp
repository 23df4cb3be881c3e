/*
 * Loads projects from JSON and dumps them again, expecting the second dump to equal the first and
 * selected fields to survive. A load answers with a project or with an error text, so the tests
 * assert that the project is there before they use it and print the error if it is not. The
 * projects come from the sample file, from ProjectBuilder or from fields set by hand; the refused
 * ones are JSON literals. The last tests cover files that cannot be read at all.
 */
#include <gmock/gmock.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iterator>

#include "Api/ErrorCodes.h"
#include "GS/Guid.h"
#include "Project/ProjectBuilder.h"
#include "Project/ProjectJson.h"

using testing::HasSubstr;

TEST(ProjectJson, TheSampleProjectLoadsAndItsDumpLoadsToTheSameProject)
{
    const HostProject::ProjectLoad sample = HostProject::LoadProjectFile(KORVEX_HOST_SAMPLE_PROJECT);
    ASSERT_TRUE(sample.project) << sample.error;
    // Refers into the load result, which therefore has to stay alive for the whole test.
    const HostProject::Project& project = *sample.project;
    EXPECT_EQ(project.Elements(Host::WallElement).size(), 4u);
    EXPECT_EQ(project.Elements(Host::SlabElement).size(), 2u);
    EXPECT_EQ(project.Elements(Host::WindowElement).size(), 1u);
    EXPECT_EQ(project.Elements(Host::ZoneElement).size(), 1u);
    // The record of a composite counts the skins the file lists, sums their thicknesses
    // and has a line on each side of every skin.
    const HostProject::ProjectAttribute& composite = *project.FindAttribute(Host::CompositeAttribute, 1);
    EXPECT_EQ(composite.skins.size(), 4u);
    EXPECT_EQ(composite.record.composite.skinCount, 4);
    // Decimal thicknesses have no exact binary form, so their sum is compared with a tolerance.
    EXPECT_NEAR(composite.record.composite.totalThickness, 0.485, 1e-12);
    // Neighbouring skins share the line between them: four skins have 4 + 1 = 5 lines, not 8.
    EXPECT_EQ(composite.skinLines.size(), 5u);
    EXPECT_EQ(project.AttributeCount(Host::FillAttribute), 4);
    EXPECT_EQ(project.Stories().size(), 2u);

    const std::string dump = HostProject::DumpProjectText(project);
    const HostProject::ProjectLoad again = HostProject::LoadProject(dump);
    ASSERT_TRUE(again.project) << again.error;
    // Comparing the texts covers every field that the dump writes without naming them one by one.
    // A field that the dump left out would go unnoticed, which is why other tests also compare
    // fields directly.
    EXPECT_EQ(HostProject::DumpProjectText(*again.project), dump);
}

TEST(ProjectJson, BuiltProjectsRoundTripWithUserDataDeletedAttributesAndBytes)
{
    HostProject::ProjectBuilder builder;
    builder.AddLayer("Walls");
    // This pen exists only to be deleted. Its index 1 has to survive the round trip as a deleted
    // entry, so that Lookup answers Deleted and the attribute keeps its place.
    builder.AddPen("Gone", {}, 0.1);
    builder.DeleteAttribute(Host::PenAttribute, 1);
    const API_Guid wall = builder.AddWall(Host::WallData());
    // The length 2 keeps the zero byte, which would otherwise end the string. 0xFF is never valid
    // in UTF-8, so the bytes cannot be written as JSON text; the dump gives them as the
    // hexadecimal "ff00".
    builder.Get().FindElement(wall)->userData[{1, 2}] = HostProject::StoredData{1, 0x5757, 12, std::string("\xff\x00", 2)};
    // A record that has no bytes at all, beside one that has them; the comparison of userData
    // below covers both.
    builder.Get().FindElement(wall)->userData[{1, 3}] = HostProject::StoredData{1, 0x5757, 12, std::nullopt};
    const API_Guid slab = builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, Host::SlabData());
    // Taken after the last element has been added, so no later insertion can move the wall that
    // the reference points to.
    HostProject::ProjectElement& element = *builder.Get().FindElement(wall);
    element.relations.push_back({0, slab});
    element.quantities["volume"] = 1.25;
    // A single triangle: three vertices, and one polygon that lists their indexes 0, 1 and 2. An
    // index without a vertex would make the load fail.
    element.body = HostProject::Body{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}};
    element.ifcProperties.push_back({"Pset_WallCommon", "IsExternal", 0, 2, {"true"}});
    element.ifcAttributes.push_back({"Tag", "W-01", ""});
    // An error code kept under the name of a call, for this wall alone; the slab's map is checked
    // below to come back empty.
    element.failingCalls["ACAPI_Element_Get"] = APIERR_GENERAL;
    // The four-character code is a number in memory and the text "SSUB" in the dump.
    builder.Get().SolidLinks().push_back({wall, slab, FourCharCode("SSUB"), 4});
    builder.Get().Favourites().push_back({GS::UniString::FromUtf8("Thick wall"), element, {}, {}, {}, {}});
    builder.Select({wall}).SetModuleData({1, 2}, "PROJECT_SETTINGS", "<KorvexUserData/>");
    const std::string dump = HostProject::DumpProjectText(builder.Get());
    const HostProject::ProjectLoad loaded = HostProject::LoadProject(dump);
    ASSERT_TRUE(loaded.project) << loaded.error;
    EXPECT_EQ(loaded.project->FindElement(wall)->userData, builder.Get().FindElement(wall)->userData);
    // A deleted attribute is more than an absent one, so the lookup has to give this answer after
    // loading too.
    EXPECT_EQ(loaded.project->Lookup(Host::PenAttribute, 1), HostProject::Project::AttributeLookup::Deleted);
    EXPECT_EQ(loaded.project->ModuleData(), builder.Get().ModuleData());
    EXPECT_THAT(dump, HasSubstr("\"hex\" : \"ff00\""));
    EXPECT_THAT(dump, HasSubstr("\"operation\" : \"SSUB\""));
    EXPECT_EQ(HostProject::DumpProjectText(*loaded.project), dump);
    // The equal dumps show only that what was written is stable; these comparisons with the
    // original element show that the load put the values back where they belong.
    const HostProject::ProjectElement& again = *loaded.project->FindElement(wall);
    EXPECT_EQ(again.relations, element.relations);
    EXPECT_EQ(again.body, element.body);
    EXPECT_EQ(again.ifcProperties, element.ifcProperties);
    EXPECT_EQ(again.failingCalls, element.failingCalls);
    EXPECT_TRUE(loaded.project->FindElement(slab)->failingCalls.empty());
    EXPECT_EQ(loaded.project->SolidLinks(), builder.Get().SolidLinks());

    // Runs on the project that Build returns, after all comparisons with the builder's own. The
    // slab is one end of the only solid link and the target of the wall's only relation, so
    // removing it has to empty both lists.
    HostProject::Project removed = builder.Build();
    removed.RemoveElement(slab);
    EXPECT_TRUE(removed.SolidLinks().empty()) << "a link to a removed element goes with it";
    EXPECT_TRUE(removed.FindElement(wall)->relations.empty());
}

TEST(ProjectJson, WorksheetsKeepTheirReferenceIdAndTraceSetupsAllTheirFields)
{
    HostProject::Project project;
    HostProject::Worksheet& sheet = project.Worksheets().emplace_back();
    sheet.info.type = Host::WorksheetDatabase;
    sheet.info.databaseId = GS::Guid::Generate().ToAPIGuid();
    // The letter outside ASCII makes the name pass through a real conversion between UTF-16 and
    // the UTF-8 of the dump.
    const std::u16string name = u"Katastr ž", reference = u"W-17";
    // The copies write no terminating zero and rely on the rest of the new worksheet's arrays
    // being zero.
    std::copy(name.begin(), name.end(), sheet.info.name);
    std::copy(reference.begin(), reference.end(), sheet.info.referenceId);
    Host::TraceSetup setup;
    setup.referenceDatabase = GS::Guid::Generate().ToAPIGuid();
    setup.targetDatabase = sheet.info.databaseId;
    setup.targetType = Host::WorksheetDatabase;
    // The first and the last of the 70 flags are set, so an array that is shifted or cut short
    // does not compare equal.
    setup.visibility[0] = setup.visibility[69] = true;
    setup.activated = true;
    // Three different values in the first three places reveal colour parts that change places.
    setup.ghostColour = {0.25, 0.5, 0.75, 0.5};
    setup.viewColour = {0, 0, 0, 1};
    setup.viewOriginalTone = true;
    setup.offsetX = 90.5;
    // The negative offset, like the negative floor below, checks that the sign is kept.
    setup.offsetY = -180;
    setup.scale = 2;
    setup.floor = -1;
    project.TraceSetups().push_back(setup);
    project.TraceSetups().emplace_back(); // traces nothing

    const std::string dump = HostProject::DumpProjectText(project);
    EXPECT_THAT(dump, HasSubstr("\"referenceId\" : \"W-17\""));
    EXPECT_THAT(dump, HasSubstr("\"referenceDatabase\" : \"00000000-0000-0000-0000-000000000000\""));
    const HostProject::ProjectLoad loaded = HostProject::LoadProject(dump);
    ASSERT_TRUE(loaded.project) << loaded.error;
    ASSERT_EQ(loaded.project->Worksheets().size(), 1u);
    const Host::DatabaseInfo& again = loaded.project->Worksheets()[0].info;
    // Building a string from the array reads up to the first zero, so the text is compared and not
    // what lies behind it.
    EXPECT_EQ(std::u16string(again.name), name);
    EXPECT_EQ(std::u16string(again.referenceId), reference);
    EXPECT_EQ(again.databaseId, sheet.info.databaseId);
    ASSERT_EQ(loaded.project->TraceSetups().size(), 2u);
    const Host::TraceSetup& read = loaded.project->TraceSetups()[0];
    EXPECT_EQ(read.referenceDatabase, setup.referenceDatabase);
    EXPECT_EQ(read.targetDatabase, setup.targetDatabase);
    EXPECT_EQ(read.targetType, setup.targetType);
    // Compared flag by flag, because == on two built-in arrays would compare their addresses.
    EXPECT_TRUE(std::equal(std::begin(read.visibility), std::end(read.visibility), std::begin(setup.visibility)));
    EXPECT_EQ(read.ghostColour, setup.ghostColour);
    EXPECT_EQ(read.viewColour, setup.viewColour);
    EXPECT_EQ(read.floor, -1);
    EXPECT_EQ(HostProject::DumpProjectText(*loaded.project), dump);
}

// The rows fall into two groups. The first three are refused as "not JSON", among them 200 nested
// arrays and a repeated key. The others parse, but their content is refused, mostly with the path
// to the place, where elements.[0] is the first element.
TEST(ProjectJson, BadProjectsAreRefusedWithWhereAndWhat)
{
    // The JSON quotes are part of the string, so it can be put straight into the rows. It names an
    // element only in the row that gives it to two walls; elsewhere it serves as a reference that
    // leads nowhere.
    const std::string guid = "\"6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0001\"";
    // Some rows sit just past a limit: 256 characters where 255 are allowed, three numbers for a
    // point of two or a colour of four, and vertex 1 in a body whose only vertex is 0.
    const struct {
        const char* why;
        // A std::string, because one row holds a NUL. That character is added on its own: inside a
        // literal it would end the text there, and the row would test cut-off JSON instead.
        std::string text;
        // Only a part of the message, so a row can give the place, the cause or both.
        const char* error;
    } rows[] = {
        {"not JSON", "{", "not JSON"},
        {"too deep", std::string(200, '[') + std::string(200, ']'), "not JSON"},
        {"a duplicate key", "{\"stories\": [], \"stories\": []}", "not JSON"},
        {"an unknown member", "{\"walls\": []}", "unknown member \"walls\""},
        {"an unknown element kind", "{\"elements\": [{\"kind\": \"tree\"}]}", "elements.[0].kind: unknown element kind \"tree\""},
        {"a field of another kind", "{\"elements\": [{\"kind\": \"slab\", \"data\": {\"begin\": [0, 0]}}]}",
            "elements.[0].data: unknown field \"begin\""},
        {"a number out of range", "{\"elements\": [{\"kind\": \"wall\", \"layer\": 40000}]}", "elements.[0].layer: not a whole number in range"},
        {"a point with three numbers", "{\"elements\": [{\"kind\": \"wall\", \"data\": {\"begin\": [0, 0, 0]}}]}",
            "elements.[0].data: field \"begin\": not an array of 2 numbers"},
        {"a GUID that is none", "{\"elements\": [{\"kind\": \"wall\", \"guid\": \"wall-1\"}]}", "elements.[0].guid: not a GUID"},
        {"two elements with one GUID", "{\"elements\": [{\"kind\": \"wall\", \"guid\": " + guid + "}, {\"kind\": \"wall\", \"guid\": " + guid + "}]}",
            "elements.[1].guid: another element has this GUID"},
        {"a window in nothing", "{\"elements\": [{\"kind\": \"window\", \"data\": {\"owner\": " + guid + "}}]}", "is no element"},
        {"selecting nothing", "{\"selection\": [" + guid + "]}", "selection.[0]: no element has this GUID"},
        {"a zone name too long", "{\"elements\": [{\"kind\": \"zone\", \"data\": {\"name\": \"" + std::string(300, 'x') + "\"}}]}",
            "longer than 255 characters"},
        {"an unknown attribute kind", "{\"attributes\": {\"brush\": []}}", "unknown attribute kind \"brush\""},
        {"a deleted attribute with a name", "{\"attributes\": {\"pen\": [{\"deleted\": true, \"name\": \"x\"}]}}",
            "a deleted entry is {\"deleted\": true} alone"},
        {"user data of nobody", "{\"elements\": [{\"kind\": \"wall\", \"userData\": [{\"text\": \"x\"}]}]}", "not a module id"},
        {"a relation to nothing", "{\"elements\": [{\"kind\": \"wall\", \"relations\": [{\"kind\": 0, \"element\": " + guid + "}]}]}",
            "its related element 6F0E6A31-0D83-4C51-9E3B-1A0C5E6A0001 is no element"},
        {"a solid link to nothing", "{\"solidLinks\": [{\"target\": " + guid + ", \"operator\": " + guid + ", \"operation\": \"SSUB\"}]}",
            "solidLinks.[0]: the target"},
        {"an unknown solid operation", "{\"solidLinks\": [{\"target\": " + guid + ", \"operator\": " + guid + ", \"operation\": \"CUT!\"}]}",
            "no solid operation \"CUT!\""},
        {"a body polygon past its vertices", "{\"elements\": [{\"kind\": \"wall\", \"body\": {\"vertices\": [[0, 0, 0]], \"polygons\": [[0, 1]]}}]}",
            "no such vertex"},
        {"bytes that are not hexadecimal", "{\"moduleData\": [{\"owner\": [1, 2], \"hex\": \"zz\"}]}", "not hexadecimal"},
        {"a parameter name that is no UTF-8", "{\"elements\": [{\"kind\": \"window\", \"parameters\": [{\"name\": \"\xf8\"}]}]}",
            "not valid UTF-8"},
        {"a parameter name with a NUL",
            std::string("{\"elements\": [{\"kind\": \"window\", \"parameters\": [{\"name\": \"") + '\0'
                + "\"}]}]}",
            "none of them NUL"},
        {"a reference id too long", "{\"worksheets\": [{\"referenceId\": \"" + std::string(256, 'x') + "\"}]}",
            "worksheets.[0]: field \"referenceId\": longer than 255 characters"},
        {"a favourite without its element", "{\"favourites\": [{\"name\": \"Map\"}]}",
            "favourites.[0].element: missing"},
        {"a worksheet member of nothing", "{\"worksheets\": [{\"layers\": []}]}", "unknown field \"layers\""},
        {"too few visibility flags", "{\"traceSetups\": [{\"visibility\": [true]}]}", "not an array of 70 booleans"},
        {"a trace colour without alpha", "{\"traceSetups\": [{\"ghostColour\": [0, 0, 0]}]}",
            "traceSetups.[0]: field \"ghostColour\": not an array of 4 numbers"},
        {"a zone name that is no UTF-8", "{\"elements\": [{\"kind\": \"zone\", \"data\": {\"name\": \"\xc3\"}}]}", "not valid UTF-8"},
    };
    for (const auto& row : rows) {
        // Each row is loaded by itself, and a refusal must leave no project behind, not even the
        // part read before the error.
        const HostProject::ProjectLoad load = HostProject::LoadProject(row.text);
        EXPECT_FALSE(load.project) << row.why;
        EXPECT_THAT(load.error, HasSubstr(row.error)) << row.why;
    }
}

TEST(ProjectJson, AMissingFileIsAnError)
{
    const HostProject::ProjectLoad load = HostProject::LoadProjectFile("/nonexistent/project.json");
    EXPECT_FALSE(load.project);
    // Compared in full, unlike the table above: the message is the path as it was given, with
    // nothing after it.
    EXPECT_EQ(load.error, "cannot read /nonexistent/project.json");
}

// A FIFO given as the project cannot be read, and is told at once: opening it
// would hold the host's start until a writer came.
TEST(ProjectJson, AFifoIsAnErrorAtOnce)
{
    // The process id keeps the name apart from other runs; mkfifo fails if the name already
    // exists.
    const std::string fifo = testing::TempDir() + "korvex-project-fifo-" + std::to_string(getpid()) + ".json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The load runs on a thread of its own, so an open that blocks shows up as a passed time limit
    // and does not hang the test.
    std::future<HostProject::ProjectLoad> load =
        std::async(std::launch::async, [&] { return HostProject::LoadProjectFile(fifo); });
    const bool answered = load.wait_for(std::chrono::seconds(15)) == std::future_status::ready;
    if (!answered) // a writer's open lets the reader's open end
        close(open(fifo.c_str(), O_WRONLY | O_CLOEXEC));
    // Waits for the loading thread, which after the step above can no longer be stuck in its open.
    // The FIFO is removed only after that, since the loader opens it by name.
    const HostProject::ProjectLoad loaded = load.get();
    unlink(fifo.c_str());
    EXPECT_TRUE(answered) << "the read waited";
    EXPECT_FALSE(loaded.project);
    // The same message as for a missing file, so a caller needs no separate case for a FIFO.
    EXPECT_EQ(loaded.error, "cannot read " + fifo);
}
