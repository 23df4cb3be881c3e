// Package folders through the drawing import's file processor: what each kind
// of file gives, and how packages are prepared (nested zips, dir.conf, downloads);
// where the offer to zoom goes after them, and what becomes of a drawing still
// waiting for its placement when the add-on stops.
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "Addon/AddonWaits.h"
#include "Api/ErrorCodes.h"
#include "Network/HTTPRequest.h"
#include "Network/HTTPServer.h"
#include "PackageFixture.h"
#include "Project/ProjectBuilder.h"
#include "Runtime/InterfaceState.h"
#include "UserData/ProjectSettings.h"
#include "support/DrippingPeer.h"
#include "support/LoopbackServer.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;

// One LINE from (0, 0) to (2000, 1000) millimetres.
const char* const kLineDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2000\n21\n1000\n31\n0\n"
                             "0\nENDSEC\n0\nEOF\n";
// A well-formed drawing with no entity in it, so it can be read but has nothing to place.
const char* const kEmptyDxf = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

class FilePackages : public PackageFixture {};

TEST_F(FilePackages, ImagesAndLibraryPartsAreCopiedAndCapitalExtensionsAreUnknown)
{
    const fs::path folder = NewFolder("parts");
    Write(folder / "wall.gsm", "part");
    Write(folder / "door.lcf", "container");
    Write(folder / "wood.jpg", "jpeg");
    Write(folder / "brick.png", "png");
    // Extensions are matched by case, so this one is of no known kind. It is passed over without
    // counting as a failure: allOk stays true although the file is not copied.
    Write(folder / "SHOUT.PNG", "png");
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, EComponentImage | EComponentLibraryPart);
    EXPECT_TRUE(result.allOk);
    EXPECT_FALSE(result.placementPending);
    EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_LIBRARY_FILE_PROCESSED));
    EXPECT_TRUE(fs::exists(Objects() / "wall.gsm"));
    EXPECT_TRUE(fs::exists(Objects() / "door.lcf"));
    EXPECT_TRUE(fs::exists(Textures() / "wood.jpg"));
    EXPECT_TRUE(fs::exists(Textures() / "brick.png"));
    EXPECT_FALSE(fs::exists(Textures() / "SHOUT.PNG"));
}

TEST_F(FilePackages, OneFailingLibraryPartIsNotOkAndTwoFailingSayNothingWasCreated)
{
    // A part that cannot be read cannot be copied.
    const fs::path one = NewFolder("one");
    // The link is listed like a file named .gsm, but its target does not exist, so reading it
    // fails whatever the rights of the user who runs the tests.
    fs::create_symlink(m_dir.Path() / "missing", one / "blocked.gsm");
    Write(one / "fine.gsm", "part");
    TProcessFilesResult result = Process(one);
    EXPECT_FALSE(result.allOk);
    // One copied part is enough for the component and the usual text; allOk alone tells of the one
    // that failed.
    EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_LIBRARY_FILE_PROCESSED));
    EXPECT_EQ(result.components, EComponentLibraryPart);

    const fs::path two = NewFolder("two");
    fs::create_symlink(m_dir.Path() / "missing", two / "blocked.gsm");
    fs::create_symlink(m_dir.Path() / "missing", two / "stuck.gsm");
    result = Process(two);
    EXPECT_FALSE(result.allOk);
    // With no part copied the component bit is missing too, and the text turns into the error.
    EXPECT_EQ(result.components, 0u);
    EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_OBJECT) + Localized(LocalizedStringCode::STR_ERROR_CREATING));
}

TEST_F(FilePackages, SettingsXmlReplacesTheProjectSettingsAndPlainXmlFails)
{
    const fs::path settings = NewFolder("settings");
    Write(settings / "project.xml", "<Settings><units>mm</units></Settings>");
    TProcessFilesResult result = Process(settings);
    EXPECT_EQ(result.components, EComponentSettings);
    EXPECT_TRUE(result.allOk);
    // A settings object made only now reads the new units, so they are kept outside the processor.
    ProjectSettings project;
    EXPECT_EQ(project().GetProperty("units"), L"mm");

    const fs::path plain = NewFolder("plain");
    // Valid XML that makes nothing ends like an empty folder, with the same text.
    Write(plain / "notes.xml", "<notes><note>nothing to make</note></notes>");
    result = Process(plain);
    EXPECT_EQ(result.components, 0u);
    EXPECT_FALSE(result.allOk);
    EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_ERROR_PROCESSING_DOWNLOADED_FILES));
}

TEST_F(FilePackages, ADrawingWithTwoDocumentsCreatesBothWithOneResultLine)
{
    const fs::path folder = NewFolder("svg");
    Write(folder / "map.svg", "<drawing><svg units=\"10\"><line x2=\"1\" y2=\"1\"/></svg>"
                              "<svg units=\"1000\"><line x1=\"2\" x2=\"3\" y2=\"1\"/></svg></drawing>");
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, EComponentDrawingDocuments);
    EXPECT_TRUE(result.allOk);
    int made = 0;
    std::wstring line;
    // The expected text comes from the processor's own formatter with code 0, so equality also
    // shows that two documents add one line, not two.
    FileProcessor::AppendResultLine(LocalizedStringCode::STR_CADASTRE, L"", made, line);
    EXPECT_EQ(result.text, line);
    EXPECT_FALSE(result.boundingBox.IsEmpty());
    EXPECT_EQ(Processor().GetDrawingUnits(), 1000.0) << "the units of the last document that has them";
}

TEST_F(FilePackages, AnUnreadableCadastralFileFailsAsACadastralFile)
{
    const fs::path folder = NewFolder("vfk");
    Write(folder / "parcel.vfk", "");
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, 0u);
    EXPECT_FALSE(result.allOk);
    EXPECT_FALSE(fs::exists(folder / "parcel.svg"));
}

TEST_F(FilePackages, ACatalogueMakesItsAttributesAndAgainFindsThemThere)
{
    const std::string catalogue = "<Catalogue><Fill Name=\"Plain_A\"><Index>2</Index><Flags>DrawingFill</Flags></Fill>"
                                  "<Fill Name=\"Plain_B\"><Index>3</Index><Flags>DrawingFill</Flags></Fill></Catalogue>";
    const fs::path first = NewFolder("catalogue1");
    Write(first / "catalogue.xml", catalogue);
    TProcessFilesResult result = Process(first);
    EXPECT_EQ(result.components, EComponentCatalogue);
    EXPECT_TRUE(result.allOk);
    EXPECT_THAT(result.text, HasSubstr(Localized(LocalizedStringCode::STR_CREATED_SUCCESSFULLY)));

    const fs::path again = NewFolder("catalogue2");
    Write(again / "catalogue.xml", catalogue);
    result = Process(again);
    EXPECT_EQ(result.components, EComponentCatalogue);
    EXPECT_TRUE(result.allOk) << "attributes that exist count as made";
    const std::wstring exists = Localized(LocalizedStringCode::STR_ALREADY_EXISTS);
    std::size_t lines = 0;
    // Each search starts one past the last hit, so the loop moves on and counts a line once: two
    // fills, two lines.
    for (std::size_t at = result.text.find(exists); at != std::wstring::npos; at = result.text.find(exists, at + 1))
        ++lines;
    EXPECT_EQ(lines, 2u) << CUtils::WstringToStringUTF8(result.text);
}

// A catalogue whose composite is to be assigned to the selection: after the
// composite's own line, one that tells what the assignment did.
TEST_F(FilePackages, ACompositeForTheSelectionTellsWhatItWasAssignedTo)
{
    HostProject::ProjectBuilder builder;
    const Int16 open = builder.AddLayer("Open");
    const Int16 locked = builder.AddLayer("Locked", Host::LayerLocked);
    const API_Guid wall = builder.AddWall(Host::WallData{}, open);
    const API_Guid slab = builder.AddSlab({{0, 0}, {1, 0}, {1, 1}}, Host::SlabData{}, open);
    const API_Guid lockedWall = builder.AddWall(Host::WallData{}, locked);
    Host().OpenProject(builder.Build());
    // One skin carries the whole 0.3 of the total thickness, and the flags allow the composite on
    // walls as well as slabs, so the first row can assign it to both.
    const auto catalogue = [](const std::string& name) {
        return "<Catalogue><Composites><CompositeWall Name=\"" + name + "\"><Index>40</Index>"
               "<Flags>CompositeWall CompositeSlab</Flags><TotalThickness>0.3</TotalThickness>"
               "<ApplyOnSelection>1</ApplyOnSelection><Skin><BuildingMaterialIndex>1</BuildingMaterialIndex>"
               "<FillThickness>0.3</FillThickness><FlagBits>SkinIsCore</FlagBits></Skin></CompositeWall>"
               "</Composites></Catalogue>";
    };
    const auto status = [](LocalizedStringCode code, const std::wstring& count = L"") {
        std::wstring text = Localized(code);
        CUtils::ReplaceAllSubstrings(text, L"{0}", count);
        return text;
    };
    struct Row {
        const char* why;
        std::string composite;
        std::vector<API_Guid> selection;
        const char* failingCall;
        int made; // the composite's own code
        std::wstring assignment;
        std::vector<API_Guid> changed;
    };
    // The rows depend on their order. The first makes "Stena" with code 0; the next two find it
    // there and report APIERR_ATTREXIST, yet still go on to the assignment. The last needs a new
    // name, since "Stena" exists by then and would not have to be created.
    const Row rows[] = {
        {"a wall and a slab", "Stena", {wall, slab}, nullptr, 0, status(LocalizedStringCode::STR_ASSIGNED_NR, L"2"),
            {wall, slab}},
        {"nothing selected", "Stena", {}, nullptr, APIERR_ATTREXIST, status(LocalizedStringCode::STR_NOT_ASSIGNED), {}},
        {"a wall on a locked layer", "Stena", {lockedWall}, nullptr, APIERR_ATTREXIST,
            status(LocalizedStringCode::STR_ASSIGN_FAILED), {}},
        {"a composite the host refuses to make", "Refused", {wall}, "ACAPI_Attribute_Create", APIERR_GENERAL,
            status(LocalizedStringCode::STR_ASSIGN_FAILED), {}},
    };
    int package = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // All three start without a composite in every row; otherwise one assigned by an earlier
        // row would count as changed by this one.
        for (const API_Guid& guid : {wall, slab, lockedWall}) {
            HostProject::ProjectElement& element = *Project().FindElement(guid);
            element.record.wall.composite = 0;
            element.record.slab.composite = 0;
        }
        Host().Select(row.selection);
        if (row.failingCall != nullptr) {
            Project().Environment().failingCalls.insert(row.failingCall);
            ExpectAlert();
        }
        const fs::path folder = NewFolder("catalogue" + std::to_string(++package));
        Write(folder / "catalogue.xml", catalogue(row.composite));

        const TProcessFilesResult result = Process(folder);
        Project().Environment().failingCalls.clear();

        int made = row.made;
        std::wstring expected;
        FileProcessor::AppendResultLine(LocalizedStringCode::STR_COMPOSITE, CUtils::StringUTF8ToWstring(row.composite),
            made, expected);
        // In the first row this second line is the composite's label, "Stena" and the assigned
        // text with 2 for its count.
        expected += Localized(LocalizedStringCode::STR_COMPOSITE) + L" " + CUtils::StringUTF8ToWstring(row.composite) +
            L" " + row.assignment + L"\n";
        EXPECT_EQ(result.text, expected) << CUtils::WstringToStringUTF8(result.text);
        // A failed assignment alone leaves the package ok, as with the locked wall; only the
        // refused creation makes it fail.
        EXPECT_EQ(result.allOk, row.failingCall == nullptr);
        for (const API_Guid& guid : {wall, slab, lockedWall}) {
            const API_Element& record = Project().FindElement(guid)->record;
            const bool changed = std::find(row.changed.begin(), row.changed.end(), guid) != row.changed.end();
            // Checks both directions: the elements the row names as changed must have a composite,
            // and the others must still have 0. Each element is read through the member for its
            // own kind.
            EXPECT_EQ((guid == slab ? record.slab.composite : record.wall.composite) != 0, changed);
        }
    }
}

TEST_F(FilePackages, AnEmptyFolderFailsWithItsText)
{
    const TProcessFilesResult result = Process(NewFolder("empty"));
    EXPECT_FALSE(result.allOk);
    EXPECT_EQ(result.components, 0u);
    EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_ERROR_PROCESSING_DOWNLOADED_FILES));
}

TEST_F(FilePackages, ADxfDrawingIsPlacedAtTheClickedPointAndItsOriginRestored)
{
    const fs::path folder = NewFolder("dxf");
    Write(folder / "plan.dxf", kLineDxf);
    // The scripted answer of the user: false for not cancelled, then the point. It must be there
    // before the loop runs, as the placement asks for it then.
    HostRuntime::Utilities().pointAnswers = {{false, {10, 20, 0}, {}}};
    ExpectZoomQuestion();
    // Processing returns with the placement still pending; the point is asked for later, when Pump
    // turns the host's loop.
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, EComponentDxfDrawing);
    EXPECT_TRUE(result.allOk);
    EXPECT_TRUE(result.placementPending);
    Pump([]() { return !HostRuntime::Utilities().askedPoints.empty(); });
    ASSERT_EQ(HostRuntime::Utilities().askedPoints.size(), 1u);
    const TACBoundingBox placed = Processor().GetBoundingBox();
    ASSERT_FALSE(placed.IsEmpty());
    // The line spans 2 by 1 metres, so its upper-left corner (0, 1) moves to (10, 20) and the box
    // becomes x 10 to 12, y 19 to 20.
    EXPECT_NEAR(placed.minX, 10.0, 1e-6) << "the upper-left corner lands on the point";
    EXPECT_NEAR(placed.maxY, 20.0, 1e-6);
    EXPECT_NEAR(placed.maxX - placed.minX, 2.0, 1e-6);
    EXPECT_EQ(Alerts().size(), 1u) << "only the zoom question: a placement at a point shows no result";
}

TEST_F(FilePackages, LineTypeScalesBeyondIntegersArePlacedLikeOthers)
{
    // Two dashed LINEs whose line-type scales (group 48) lie beyond 32-bit integers.
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    // Converting a double that an integer type cannot hold is undefined in C++. 1e20 is too large
    // even for 64 bits, -3e9 only for 32, so a narrowing to either size is covered.
    for (const char* scale : {"1e20", "-3e9"})
        dxf += std::string("0\nLINE\n8\n0\n6\nDASHED\n48\n") + scale +
            "\n10\n0\n20\n0\n30\n0\n11\n2000\n21\n1000\n31\n0\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    const fs::path folder = NewFolder("scales");
    Write(folder / "plan.dxf", dxf);
    HostRuntime::Utilities().pointAnswers = {{false, {10, 20, 0}, {}}};
    ExpectZoomQuestion();
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, EComponentDxfDrawing);
    EXPECT_TRUE(result.allOk);
    Pump([]() { return !HostRuntime::Utilities().askedPoints.empty(); });
    const TACBoundingBox placed = Processor().GetBoundingBox();
    ASSERT_FALSE(placed.IsEmpty());
    EXPECT_NEAR(placed.minX, 10.0, 1e-6);
    EXPECT_NEAR(placed.maxX - placed.minX, 2.0, 1e-6);
}

TEST_F(FilePackages, ACancelledPointThenConfirmedPlacesAtTheDrawingsOwnCoordinates)
{
    const fs::path folder = NewFolder("own");
    Write(folder / "plan.dxf", kLineDxf);
    HostRuntime::Utilities().pointAnswers = {{true, {}, {}}};
    // Cancelling the point leads to a question instead of ending the placement. Yes puts the
    // drawing where its own coordinates say, with the upper-left corner at (0, 1).
    DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_YES)});
    ExpectAlert();
    Process(folder);
    // Two dialogs are awaited, the question and the result: a placement without a clicked point
    // does show its result.
    Pump([this]() { return Alerts().size() >= 2; });
    const TACBoundingBox placed = Processor().GetBoundingBox();
    ASSERT_FALSE(placed.IsEmpty());
    EXPECT_NEAR(placed.minX, 0.0, 1e-6);
    EXPECT_NEAR(placed.maxY, 1.0, 1e-6);
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_THAT(Alerts()[1].second, HasSubstr(LocalizationManager::Get(LocalizedStringCode::STR_CAD_DETAIL)));
}

TEST_F(FilePackages, ACancelledPointThenRefusedCreatesNothing)
{
    const fs::path folder = NewFolder("refused");
    Write(folder / "plan.dxf", kLineDxf);
    HostRuntime::Utilities().pointAnswers = {{true, {}, {}}};
    // No to the same question gives the placement up: the box stays empty and the second dialog
    // says that it was aborted.
    DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_NO)});
    ExpectAlert();
    Process(folder);
    Pump([this]() { return Alerts().size() >= 2; });
    EXPECT_TRUE(Processor().GetBoundingBox().IsEmpty());
    ASSERT_EQ(Alerts().size(), 2u);
    EXPECT_EQ(Alerts()[1].second, LocalizationManager::Get(LocalizedStringCode::STR_DETAIL_PLACEMENT_ABORTED));
}

TEST_F(FilePackages, AnEmptyDxfDrawingAsksNoPointAndShowsTheFailure)
{
    const fs::path folder = NewFolder("blank");
    Write(folder / "blank.dxf", kEmptyDxf);
    ExpectAlert();
    ExpectAlert();
    // No point answer is scripted here, because the placement fails before it would ask for one.
    Process(folder);
    Pump([this]() { return Alerts().size() >= 2; });
    EXPECT_TRUE(HostRuntime::Utilities().askedPoints.empty());
    ASSERT_EQ(Alerts().size(), 2u) << "the result, then the failed placement's error";
    EXPECT_THAT(Alerts()[0].second, HasSubstr("APIERR_BADPARS"));
    EXPECT_EQ(Alerts()[1].first, "Error");
}

TEST_F(FilePackages, ABinaryDxfFailsAndIsNotPlaced)
{
    const fs::path folder = NewFolder("binary");
    // The length 22 is given because the mark ends in a zero byte, at which a string made from the
    // literal alone would stop: 18 characters of text, then CR, LF, 0x1A and 0.
    Write(folder / "plan.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "rest");
    const TProcessFilesResult result = Process(folder);
    EXPECT_EQ(result.components, 0u);
    EXPECT_FALSE(result.allOk);
    EXPECT_FALSE(result.placementPending);
}

// Whether LeakSanitizer finds blocks that nothing points to any more (it
// prints them); false in a build without it.
bool LeakSanitizerFindsLeaks()
{
#if defined(__SANITIZE_ADDRESS__)
    // Unlike the check at exit, this one returns and may be repeated, so a leak fails one
    // expectation and not the whole run.
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

// The host unloads the add-on after the package whose drawing waits for its
// placement, before the loop's next turn would place it; and a package that comes
// after the stop. Neither drawing is placed, and neither is lost in memory.
TEST_F(FilePackages, ADrawingStillWaitingWhenTheAddonStopsIsFreedUnplaced)
{
    const fs::path folder = NewFolder("dxf");
    Write(folder / "plan.dxf", kLineDxf);
    CKXDummyProgressListener listener;
    // On the main thread, as the add-on's queue runs a posted package.
    EXPECT_TRUE(Processor().ProcessFilesOfDirectory(folder.wstring(), false, listener).placementPending);
    // The second call comes after this stop and still answers pending, so that answer alone does
    // not promise that a placement will follow.
    m_addon->StopServices();
    EXPECT_TRUE(Processor().ProcessFilesOfDirectory(folder.wstring(), false, listener).placementPending);
    // The condition is never met, so the loop turns for the full 200 ms. A placement still queued
    // would ask for its point or draw its line in that time.
    Platform::HostLoop::RunUntil([]() { return false; }, std::chrono::milliseconds(200));

    EXPECT_TRUE(HostRuntime::Utilities().askedPoints.empty());
    EXPECT_TRUE(Project().Elements(Host::LineElement).empty());
    // Comes last, after the loop has had its turns, as a drawing that something still points to is
    // no leak for the sanitizer.
    EXPECT_FALSE(LeakSanitizerFindsLeaks());
}

// `depth` zips, each holding the next ("level<n>.zip"), the innermost the member.
std::string NestedZip(int depth, const RawZipMember& member)
{
    std::string zip = BuildZip({member});
    // With depth 3 the member lies in level1.zip, that in level2.zip, and that in the zip
    // returned; depth 1 skips the loop and returns the plain zip.
    for (int level = 1; level < depth; ++level)
        zip = BuildZip({Member("level" + std::to_string(level) + ".zip", zip)});
    return zip;
}

TEST_F(FilePackages, NestedZipsAreUnpackedUpToTheBoundAndOneMoreFails)
{
    const fs::path within = NewFolder("within");
    // The bound itself still passes. Each unpacked zip has to be deleted, or the next run over the
    // folder would meet it again.
    Write(within / "outer.zip", NestedZip(MaxPackageReruns, Member("deep.gsm", "part")));
    const TProcessFilesResult result = Process(within);
    EXPECT_EQ(result.components, EComponentLibraryPart);
    EXPECT_TRUE(fs::exists(Objects() / "deep.gsm"));
    EXPECT_FALSE(fs::exists(within / "outer.zip"));

    const fs::path beyond = NewFolder("beyond");
    Write(beyond / "outer.zip", NestedZip(MaxPackageReruns + 1, Member("deeper.gsm", "part")));
    // Past the bound the folder ends in an error with this text, not in a result with allOk false.
    EXPECT_THAT(ProcessingError(beyond), HasSubstr("--too many nested packages in: " + beyond.string()));
}

TEST_F(FilePackages, HostileZipsFailWithTheUnzipTextAndWriteNothingOutside)
{
    // One name climbs out of the folder and one is absolute. Their lengths, 14 and 24, keep the
    // two folder names apart.
    for (const std::string& name : {std::string("../escaped.gsm"), std::string("/tmp/korvex-absolute.gsm")}) {
        const fs::path folder = NewFolder("hostile" + std::to_string(name.size()));
        Write(folder / "evil.zip", BuildZip({Member(name, "part")}));
        EXPECT_THAT(ProcessingError(folder), HasSubstr("--failed internal unzip to: " + folder.string())) << name;
    }
    EXPECT_FALSE(fs::exists(m_dir.Path() / "escaped.gsm"));
    EXPECT_FALSE(fs::exists("/tmp/korvex-absolute.gsm"));

    const fs::path linked = NewFolder("linked");
    // This member's name is relative and has no "..", so only following the link that is already
    // in the folder shows that it leads outside.
    fs::create_directory_symlink(m_dir.Path(), linked / "up");
    Write(linked / "evil.zip", BuildZip({Member("up/through-link.gsm", "part")}));
    EXPECT_THAT(ProcessingError(linked), HasSubstr("--failed internal unzip to: " + linked.string()));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "through-link.gsm"));
}

// A processor whose package files cannot be deleted.
class UndeletableProcessor : public FileProcessor {
public:
    using FileProcessor::FileProcessor;

protected:
    // Reports failure and leaves the file, so the zip would be there again on each new run over
    // the folder.
    bool DeletePackageFile(const std::wstring&) override { return false; }
};

TEST_F(FilePackages, APackageFileThatCannotBeDeletedEndsTheFolderInsteadOfLooping)
{
    const fs::path folder = NewFolder("stuck");
    Write(folder / "pack.zip", BuildZip({Member("part.gsm", "part")}));
    UndeletableProcessor processor(*m_addon);
    // The exception is caught inside the lambda and comes back as text; an empty string means that
    // nothing was thrown and fails the expectation below.
    const std::string error = WhileServing([&]() {
        try {
            CKXDummyProgressListener listener;
            processor.ProcessFilesOfDirectory(folder.wstring(), false, listener);
        } catch (const KXThrowable& failure) {
            return failure.ToString(0, false);
        }
        return std::string();
    });
    EXPECT_THAT(error, HasSubstr("--failed to delete package file: " + (folder / "pack.zip").string()));
}

TEST_F(FilePackages, ADirConfPutsThePartsInItsSubfolderOrRefusesThem)
{
    struct Row {
        const char* why;
        std::string text;
        std::string target; // empty: refused
    };
    // A final line end is cut off, while one inside refuses the whole text. An empty file is
    // refused as well, not read as the objects folder itself.
    const Row rows[] = {
        {"a sub-folder", "sub", "sub"},
        {"two levels", "sub/deeper", "sub/deeper"},
        {"a final line end", "crlf\r\n", "crlf"},
        {"the parent", "..", ""},
        {"above", "../x", ""},
        {"absolute", "/abs", ""},
        {"a drive", "C:\\x", ""},
        {"an empty segment", "a//b", ""},
        {"a line end inside", "a\nb", ""},
        {"empty", "", ""},
    };
    int index = 0;
    for (const Row& row : rows) {
        const fs::path folder = NewFolder("conf" + std::to_string(index));
        // Each row has its own part name, so a file copied by an earlier row cannot pass for this
        // one's.
        const std::string part = "part" + std::to_string(index++) + ".gsm";
        Write(folder / "dir.conf", row.text);
        Write(folder / part, "part");
        const TProcessFilesResult result = Process(folder);
        if (row.target.empty()) {
            EXPECT_FALSE(result.allOk) << row.why;
            EXPECT_EQ(result.text, Localized(LocalizedStringCode::STR_OBJECT) + Localized(LocalizedStringCode::STR_ERROR_CREATING))
                << row.why;
            // A refused sub-folder must not send the part to the objects folder itself instead.
            EXPECT_FALSE(fs::exists(Objects() / part)) << row.why;
        } else {
            EXPECT_TRUE(result.allOk) << row.why;
            EXPECT_TRUE(fs::exists(Objects() / row.target / part)) << row.why;
        }
    }
    const fs::path outside = NewFolder("outside");
    // The text "leads-out" breaks no rule for a name; only where the link leads makes the target
    // wrong.
    fs::create_directory_symlink(outside, Objects() / "leads-out");
    const fs::path linked = NewFolder("linkconf");
    // This name counts as a dir.conf too: were it ignored, the part would be copied to the objects
    // folder and the package be ok.
    Write(linked / "mydir.conf", "leads-out");
    Write(linked / "linked.gsm", "part");
    EXPECT_FALSE(Process(linked).allOk);
    EXPECT_FALSE(fs::exists(outside / "linked.gsm"));
    fs::remove(Objects() / "leads-out");
}

// Serves one file on 127.0.0.1 with the headers given.
class StubFileServer {
public:
    StubFileServer(std::string body, std::vector<std::pair<std::string, std::string>> headers)
        : m_body(std::move(body)), m_headers(std::move(headers))
    {
        // The handler is registered before the start, so even the first request finds it.
        m_server.RegisterRequestHandler(m_handler, L"file");
        m_port = StartOnFreePort(m_server);
    }
    // Stops the server before the members go: m_handler is declared after m_server and so
    // destroyed first, and a server still running could call a handler that is gone.
    ~StubFileServer() { m_server.StopServer(); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/file"; }
    int Requests() const { return m_requests; }

private:
    void Answer(HTTPRequest& request)
    {
        ++m_requests;
        for (const auto& [name, value] : m_headers)
            request.AddResponseHeader(name, value);
        request.RespondHttp(m_body, 200, "application/octet-stream");
    }
    std::string m_body;
    std::vector<std::pair<std::string, std::string>> m_headers;
    HTTPServer m_server{"Stub"};
    // Holds this, so the object must stay where it was made while the server may call it.
    FunctionHandler m_handler{[this](HTTPRequest& request) { Answer(request); }};
    int m_port = 0;
    // Atomic because a request may be answered on another thread than the one that reads the
    // count.
    std::atomic<int> m_requests{0};
};

TEST_F(FilePackages, ADownloadedZipIsUnpackedAndTheFolderProcessedAgain)
{
    StubFileServer stub(BuildZip({Member("fetched.gsm", "part")}),
        {{"Content-Disposition", "attachment; filename=\"../escape.zip\""}});
    const fs::path folder = NewFolder("download");
    Write(folder / "get.download", stub.Url() + "\r\n");
    const TProcessFilesResult result = Process(folder);
    // One request only: get.download is deleted after use, so the next run over the folder finds
    // what was fetched and does not fetch again.
    EXPECT_EQ(stub.Requests(), 1);
    EXPECT_EQ(result.components, EComponentLibraryPart);
    EXPECT_TRUE(result.allOk);
    EXPECT_TRUE(fs::exists(Objects() / "fetched.gsm"));
    EXPECT_FALSE(fs::exists(folder / "get.download"));
    EXPECT_FALSE(fs::exists(m_dir.Path() / "escape.zip")) << "the served name stays a plain name in the folder";
}

TEST_F(FilePackages, ADownloadFromAServerThatDripsEndsAtItsBound)
{
    // The download's 30 minutes become 1.8 s; each byte comes far inside the wait
    // for the next one, so only the bound of the whole transfer ends it.
    struct ScaledWaits {
        // Tied to a scope, so the waits go back to normal however the test ends; declared first,
        // it is undone last, after the dripping server is gone.
        ScaledWaits() { AddonWaits::ScaleForTests(1000); }
        ~ScaledWaits() { AddonWaits::ScaleForTests(1); }
    } scaled;
    DrippingPeer dripping(DrippingPeer::LongAnswerHead, true);
    const fs::path folder = NewFolder("dripping");
    Write(folder / "get.download", dripping.Url("/drawing.zip") + "\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProcessingError(folder).empty());
    // Far above the 1.8 s, for slow machines, but it must stay below the time the server drips, or
    // the server's own end would pass for the bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
        << "the server drips for " << DrippingPeer::DripMs / 1000 << " s";
}

TEST_F(FilePackages, RefusedDownloadAddressesEndTheFolderWithTheirText)
{
    int index = 0;
    // Two schemes that are not accepted, an address that is empty once the line end is cut, and
    // one with a right scheme but a control character inside. Each must be refused by itself.
    for (const std::string& text : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/x"),
             std::string("\n"), std::string("http://127.0.0.1/a\x01z")}) {
        const fs::path folder = NewFolder("refused" + std::to_string(index++));
        const fs::path meta = folder / "get.download";
        Write(meta, text);
        EXPECT_THAT(ProcessingError(folder), HasSubstr("--refused download: " + meta.string())) << text;
    }
}

TEST_F(FilePackages, ThePostedPackageIsAnsweredWithTheResultText)
{
    const std::string zip = BuildZip({Member("brick.png", "png"), Member("plan.dxf", kLineDxf)});
    HostRuntime::Utilities().pointAnswers = {{false, {0, 0, 0}, {}}};
    ExpectZoomQuestion();
    // The answer comes while the drawing still waits: the point is asked for when Pump runs
    // afterwards. Without a drawing to place, the next package gets 200.
    const HttpResponse response = PostToProcess(zip, "package.zip");
    EXPECT_EQ(response.status, 202) << "a drawing waits for its placement";
    Pump([]() { return !HostRuntime::Utilities().askedPoints.empty(); });

    const HttpResponse plain = PostToProcess(BuildZip({Member("wood.jpg", "jpeg")}), "images.zip");
    EXPECT_EQ(plain.status, 200);
}

// The polylines of the project that are not among `before`.
std::vector<const HostProject::ProjectElement*> PolylinesSince(HostProject::Project& project,
    const std::vector<API_Guid>& before)
{
    std::vector<const HostProject::ProjectElement*> made;
    for (const API_Guid& guid : project.Elements(Host::PolylineElement))
        if (std::find(before.begin(), before.end(), guid) == before.end())
            made.push_back(project.FindElement(guid));
    return made;
}

// Takes the expected zoom from the contours really made, so it holds for a part of the path as for
// the whole.
Host::ZoomBox BoxOf(const std::vector<const HostProject::ProjectElement*>& elements)
{
    TACBoundingBox box;
    for (const HostProject::ProjectElement* element : elements)
        for (const std::vector<Host::Coord>& contour : element->contours)
            for (const Host::Coord& point : contour)
                box.AddPoint({point.x, point.y, 0.0}, 0.0);
    return Host::ZoomBox{box.minX, box.minY, box.maxX, box.maxY};
}

// A path of two loops whose polyline the host makes only loop by loop, or of
// which the drawing's ".clip" box keeps one loop: the path is not made whole,
// but what was made is where the offer to zoom goes.
TEST_F(FilePackages, AZoomAfterAPackageShowsThePathsMadeInParts)
{
    // The first loop spans 4 by 3 from the origin, inside the clip of 10 each way; the second
    // starts at (50, 60), outside it.
    const char* const twoLoops = "<drawing><svg><path d=\"M 0 0 L 4 0 L 4 3 Z M 50 60 L 52 60 L 52 61 Z\"/></svg></drawing>";
    struct Row {
        const char* why;
        std::vector<RawZipMember> package;
        bool irregular;
        std::size_t polylines;
    };
    const Row rows[] = {
        {"the clip keeps the first loop", {Member("map.svg", twoLoops), Member("map.clip", "-10, -10, 10, 10")}, false, 1},
        {"the host takes the loops one by one", {Member("map.svg", twoLoops)}, true, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // The project keeps the polylines of earlier rows, so those already there are noted and
        // left out of the count and the box.
        const std::vector<API_Guid> before = Project().Elements(Host::PolylineElement);
        // Forgets the zooms recorded for the previous row, as the check below wants exactly one.
        HostRuntime::Interface() = {};
        // Puts the view far from both loops, so it cannot be mistaken for the box of what was
        // made.
        HostRuntime::Interface().zoom = {1000, 1000, 1010, 1010};
        if (row.irregular) {
            // The polyline of both loops is irregular and cannot be regularised.
            Project().Drawing().forcedIrregular = 1;
            Project().Environment().failingCalls.insert("REPO");
        }
        // The offer to zoom, then the answer's text.
        DG::DialogScript::Expect({"", {}, {}, LocalizationManager::Get(LocalizedStringCode::STR_YES)});
        ExpectAlert();

        const HttpResponse response = PostToProcess(BuildZip(row.package), "map.zip");
        // 200 and not 202: this drawing is made at once and waits for no point.
        EXPECT_EQ(response.status, 200) << response.body;
        Pump([]() { return DG::DialogScript::PendingAnswers() == 0; });
        Project().Environment().failingCalls.clear();

        const std::vector<const HostProject::ProjectElement*> made = PolylinesSince(Project(), before);
        EXPECT_EQ(made.size(), row.polylines);
        // One zoom, to the first loop alone in the first row and to both loops in the second.
        EXPECT_EQ(HostRuntime::Interface().zooms, std::vector<Host::ZoomBox>{BoxOf(made)});
    }
}

TEST_F(FilePackages, ImagesAndPartsOfAPostedPackageConnectTheAddonsFoldersAsLibraries)
{
    // The drawing import's own folders, not the recording ones.
    SetLibraryFolders(nullptr);
    // Looks the library up afresh at each call, giving null until it is connected, so Pump can
    // wait on it.
    const auto library = [this](const char* name) -> const HostProject::Library* {
        for (const HostProject::Library& each : Host().GetProject().Libraries())
            if (each.name == GS::UniString::FromUtf8(name))
                return &each;
        return nullptr;
    };
    // The route's result text is shown on the main thread (the host fixture fails
    // a dialog shown from the server's worker).
    ExpectAlert();
    const HttpResponse response =
        PostToProcess(BuildZip({Member("wood.jpg", "jpeg"), Member("wall.gsm", "part")}), "parts.zip");
    EXPECT_EQ(response.status, 200);
    // The libraries may be connected only after the answer, when the host's loop turns, so both
    // are awaited before they are looked at.
    Pump([&library]() { return library("Korvex_textures") != nullptr && library("Korvex_objects") != nullptr; });
    ASSERT_NE(library("Korvex_textures"), nullptr);
    ASSERT_NE(library("Korvex_objects"), nullptr);
    EXPECT_EQ(fs::path(library("Korvex_textures")->location), Textures());
    EXPECT_EQ(fs::path(library("Korvex_objects")->location), Objects());
    Pump([]() { return !DG::DialogScript::Shown().empty(); });
    const auto alerts = Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].first, LocalizationManager::Get(LocalizedStringCode::STR_OPERATION_RESULT));
    EXPECT_EQ(alerts[0].second, response.body);
}

} // namespace
} // namespace korvex::test
