// What bounds a package's processing: a member larger than its kind's bound, or
// an XML member of more tags than XML members may hold, is read by no reader and fares as a file that cannot be read, with a line that
// names its bound; and the thread's stop ends the processing between two files,
// keeping what the files before it made.
#include <gmock/gmock.h>

#include "Config/KXLogger.h"
#include "DrawingImport/PackageBounds.h"
#include "GS/UniString.h"
#include "MTUtils/StopException.h"
#include "MTUtils/StopRequest.h"
#include "PackageFixture.h"
#include "support/ScopedConfigFile.h"

namespace korvex::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// A member of the kind, its text followed by zero bytes up to one byte over its bound.
struct OverBound {
    const char* name;
    std::string text;
    std::size_t bound;
    // What processing it still logs: the way of an unreadable file of its kind.
    const char* then;
};

class PackageLimits : public PackageFixture {
protected:
    // A folder of the one member, grown (sparse) to one byte over the bound.
    fs::path FolderOver(const OverBound& member)
    {
        const fs::path folder = NewFolder("over" + std::to_string(++m_folders));
        Write(folder / member.name, member.text);
        fs::resize_file(folder / member.name, member.bound + 1);
        return folder;
    }

    static std::string Console() { return CUtils::WstringToStringUTF8(CKXLogger::GetConsoleText()); }
    static std::string BoundLine(std::size_t bound)
    {
        return "more than the " + std::to_string(bound) + " read of its kind; not read";
    }

    // Normal lines reach the console too.
    ScopedConfigFile m_config{"consoleLog=2\nfileLog=0\n"};
    int m_folders = 0;
};

TEST_F(PackageLimits, AMemberOverItsBoundIsTakenForAFileThatCannotBeRead)
{
    using namespace PackageBounds;
    const OverBound members[] = {
        {"dir.conf", "parts", DirConfBytes, "refused dir.conf"},
        {"x.download", "http://127.0.0.1:9/x.zip", DownloadBytes, "--refused download"},
        {"catalogue.xml", Catalogue("Over_Xml"), XmlBytes, "failed to parse source file"},
        {"map.svg", "<drawing><svg><line x2=\"1\" y2=\"1\"/></svg></drawing>", SvgBytes, "failed to parse source file"},
        {"parcel.vfk", "&HVERZE;\"1.0\"\n", VfkBytes, "-- processed error, detected component: 32"},
        {"plan.dxf", "0\nSECTION\n", DxfBytes, "Failed read DXF file to ACDocument"},
        {"terrain.txt", "1 2 3\n4 5 6\n7 8 9\n", TerrainTextBytes, "-- processed error, detected component: 64"},
    };
    for (const OverBound& member : members) {
        SCOPED_TRACE(member.name);
        const fs::path folder = FolderOver(member);
        CKXLogger::ReinitializeForTests();
        const std::string error = ProcessingError(folder);
        const std::string logged = Console() + error;
        EXPECT_THAT(logged, HasSubstr(BoundLine(member.bound)));
        EXPECT_THAT(logged, HasSubstr(member.then));
    }
}

TEST_F(PackageLimits, AMetadataOverItsBoundAsksForNoWorksheet)
{
    const fs::path folder = NewFolder("metadata");
    Write(folder / "map.metadata", "<metadata><worksheet><name>Over</name><id>W-9</id></worksheet></metadata>");
    fs::resize_file(folder / "map.metadata", PackageBounds::MetadataBytes + 1);
    Write(folder / "catalogue.xml", Catalogue("Beside_Metadata"));
    CKXLogger::ReinitializeForTests();
    const TProcessFilesResult result = Process(folder);
    EXPECT_THAT(Console(), HasSubstr(BoundLine(PackageBounds::MetadataBytes)));
    EXPECT_EQ(result.components, EComponentCatalogue) << "the other files are processed";
    EXPECT_THAT(result.text, HasSubstr(Localized(LocalizedStringCode::STR_CREATED_SUCCESSFULLY)));
    for (const HostProject::Worksheet& sheet : Project().Worksheets())
        EXPECT_NE(GS::UniString(std::u16string(sheet.info.name)).ToUtf8(), "Over");
}

TEST_F(PackageLimits, AnXmlMemberOfMoreTagsThanItsBoundIsNotRead)
{
    const fs::path folder = NewFolder("tags");
    std::string drawing = "<drawing><svg>";
    for (std::size_t tag = 0; tag < PackageBounds::XmlTags; ++tag)
        drawing += "<a/>";
    Write(folder / "map.svg", drawing + "</svg></drawing>");
    CKXLogger::ReinitializeForTests();
    const TProcessFilesResult result = Process(folder);
    EXPECT_THAT(Console(), HasSubstr("more than the " + std::to_string(PackageBounds::XmlTags) + " read of an XML file"));
    EXPECT_THAT(Console(), HasSubstr("failed to parse source file"));
    EXPECT_EQ(result.components, 0u);
}

// Raises the stop of the processing thread once the first file's creation step
// reports on the main thread: that step goes on, the next file is not begun.
class StopAfterFirstCreation : public CKXDummyProgressListener {
public:
    explicit StopAfterFirstCreation(MTUtils::StopRequest& stop) : m_stop(stop) {}
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        if (Platform::HostLoop::IsMainThread())
            m_stop.Raise();
        return CKXDummyProgressListener::SetProgressValue(value, maximum, minimum);
    }

private:
    MTUtils::StopRequest& m_stop;
};

TEST_F(PackageLimits, TheStopEndsTheProcessingBetweenFilesKeepingWhatWasMade)
{
    const fs::path folder = NewFolder("stopped");
    Write(folder / "1.svg", "<drawing><svg><line x2=\"1\" y2=\"1\"/></svg></drawing>");
    Write(folder / "2.svg", "<drawing><svg><circle cx=\"5\" cy=\"5\" r=\"1\"/></svg></drawing>");
    const std::size_t before = Project().Elements().size();
    MTUtils::StopRequest stop;
    StopAfterFirstCreation listener(stop);
    const bool endedByStop = WhileServing([this, &folder, &stop, &listener]() {
        const MTUtils::StopRequest::Scope scope(&stop);
        try {
            Processor().ProcessFilesOfDirectory(folder.wstring(), false, listener);
        } catch (const std::exception& failure) {
            return MTUtils::StopException::Caused(failure);
        }
        return false;
    });
    EXPECT_TRUE(endedByStop);
    EXPECT_TRUE(stop.IsRaised());
    EXPECT_EQ(Project().Elements().size(), before + 1) << "the first drawing's line, not the second's circle";
    EXPECT_THAT(Console(), Not(HasSubstr("Error - KXException while DoProcessFile")));
}

} // namespace
} // namespace korvex::test
