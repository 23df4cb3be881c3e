// Processing a downloaded folder: where the add-on's own processing runs (the
// main thread through EProcessDirectory when the add-on asks for it, else the
// caller's thread), and the preprocessing that turns VFK cadastral files into
// drawings at the folder's drawing scale, cropped when a clip file says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "Addon/FilePreprocessor.h"
#include "Platform/HostLoop.h"
#include "support/HostLoopPump.h"
#include "support/ScopedMainThread.h"
#include "support/TempDir.h"
#include "support/TestAddon.h"
#include "support/VfkGenerator.h"

namespace korvex::test {
namespace {

namespace fs = std::filesystem;

// The tests vary two things: whether the add-on asks for the main thread, and which thread makes
// the call. The recorded thread id and the list of handled messages then show which way the work
// took.
class DirectoryProcessingTest : public ::testing::Test {
protected:
    DirectoryProcessingTest()
    {
        Platform::HostLoop::Drain();
    }

    // Processes the folder from a worker thread while this (main) thread pumps.
    bool ProcessFromWorker(TestAddon& addon, std::wstring& result)
    {
        return PumpWhile([&]() { return addon.ProcessFilesOfDirectory(WidePath(m_dir.Path()), result, nullptr); });
    }

    ScopedMainThread m_mainThread;
    TempDir m_dir{"korvex-processing"};
};

TEST_F(DirectoryProcessingTest, AskedForItTheMainThreadProcessesTheFolder)
{
    // The second argument is the one that differs between the tests: true sends the processing to
    // the main thread, false leaves it to the caller.
    TestAddon addon(true, true);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    WriteFile(m_dir / "plan.dxf", "0\nEOF\n");

    std::wstring result;
    EXPECT_TRUE(ProcessFromWorker(addon, result));

    const auto processed = addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    // The call was made on a worker, so finding this thread's id here proves the hand-over. The
    // single handled message below shows that it happened once.
    EXPECT_EQ(processed[0].thread, std::this_thread::get_id());
    EXPECT_EQ(processed[0].folder, WidePath(m_dir.Path()));
    EXPECT_EQ(processed[0].files, std::vector<std::string>{"plan.dxf"});
    EXPECT_EQ(addon.HandledMessages(), std::vector<AddonBase::UserMessage>{AddonBase::EProcessDirectory});
}

TEST_F(DirectoryProcessingTest, AFailureOnTheMainThreadComesBackWithItsText)
{
    TestAddon addon(true, true);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    // Both the false and the text must cross from the main thread back to the waiting worker,
    // which reads them through its own result argument.
    addon.ScriptDirectoryResult(false, L"Nothing to import");

    std::wstring result;
    EXPECT_FALSE(ProcessFromWorker(addon, result));
    EXPECT_EQ(result, L"Nothing to import");
}

TEST_F(DirectoryProcessingTest, OtherwiseTheCallingThreadProcessesIt)
{
    TestAddon addon(true, false);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);

    std::thread::id worker;
    std::wstring result;
    // The launch policy forces a separate thread, and get() blocks this one without pumping. If
    // the processing still needed the main thread, the test would hang here instead of passing by
    // luck.
    const bool ok = std::async(std::launch::async, [&]() {
        worker = std::this_thread::get_id();
        return addon.ProcessFilesOfDirectory(WidePath(m_dir.Path()), result, nullptr);
    }).get();

    EXPECT_TRUE(ok);
    const auto processed = addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0].thread, worker);
    EXPECT_TRUE(addon.HandledMessages().empty());
}

TEST_F(DirectoryProcessingTest, AfterStoppingNothingIsProcessed)
{
    TestAddon addon(true, true);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);
    // Once the services are stopped, a call from a worker must return false rather than wait for a
    // main thread that will not take the work.
    addon.StopConcurrentServices();

    std::wstring result;
    EXPECT_FALSE(ProcessFromWorker(addon, result));
    EXPECT_TRUE(addon.ProcessedDirectories().empty());
}

TEST_F(DirectoryProcessingTest, TheDebugFormQueuesTheRunAndItsCompletion)
{
    TestAddon addon(true, false);
    addon.InitAddon(nullptr, "archicad", "", nullptr, false);

    std::wstring result = L"before";
    // The call is made on the main thread and returns false although nothing has failed: the work
    // is only queued, and nothing may have run before the loop is pumped.
    EXPECT_FALSE(addon.ProcessFilesOfDirectoryDebug(WidePath(m_dir.Path()), result, nullptr));
    EXPECT_TRUE(addon.ProcessedDirectories().empty());

    EXPECT_TRUE(PumpUntil([&addon]() { return addon.CompletionThreads().size() == 1; }));
    const auto processed = addon.ProcessedDirectories();
    ASSERT_EQ(processed.size(), 1u);
    EXPECT_EQ(processed[0].thread, std::this_thread::get_id());
    // The order is part of the check: the completion is handled after the processing. Both run as
    // messages on the main thread, even though this add-on was built not to ask for it.
    EXPECT_EQ(addon.HandledMessages(),
        (std::vector<AddonBase::UserMessage>{AddonBase::EProcessDirectory, AddonBase::EHandleProcessCompeted}));
}

// These tests put drawings, cadastral files and clip files into a temporary folder, run the
// preprocessing and judge it by the files that remain and the units written in them.
class FilePreprocessorTest : public ::testing::Test {
protected:
    // A drawing of the suite's dialect at the scale.
    void WriteDrawing(const std::string& name, int scale)
    {
        WriteFile(m_dir / name, "<svg units=\"" + std::to_string(scale) + "\"><line x2=\"1\"/></svg>");
    }

    void WriteCadastre(const std::string& name) { WriteFile(m_dir / name, GenerateVfkGrid({}).text); }

    bool Preprocess()
    {
        // The add-on is used without being initialised, so preprocessing may not come to depend on
        // InitAddon or a running server.
        TestAddon addon;
        return addon.PreprocessDirectory(WidePath(m_dir.Path()));
    }

    // The units the converted drawing was written with; empty when it is missing.
    std::string ConvertedUnits(const std::string& name)
    {
        const std::string svg = ReadFile(m_dir / name);
        const size_t at = svg.find("units=\"");
        if (at == std::string::npos)
            return {};
        // The 7 is the length of the text searched for, with its opening quote. In <svg
        // units="500"> the match is at 5, the value starts at 12 and the closing quote is at 15,
        // so the length is 15 - 5 - 7 = 3.
        return svg.substr(at + 7, svg.find('"', at + 7) - at - 7);
    }

    TempDir m_dir{"korvex-preprocess"};
};

TEST_F(FilePreprocessorTest, TheCadastreIsDrawnAtTheScaleOfTheFoldersDrawing)
{
    // The value 500 differs from the fallback of 1, so finding it in the result shows that it was
    // read from this drawing.
    WriteDrawing("plan.svg", 500);
    WriteCadastre("parcels.vfk");

    EXPECT_TRUE(Preprocess());

    EXPECT_EQ(ConvertedUnits("parcels.svg"), "500");
    // Without a clip file both stay.
    EXPECT_TRUE(fs::exists(m_dir / "parcels.vfk"));
    EXPECT_FALSE(fs::exists(m_dir / "parcels_cropped.svg"));
}

TEST_F(FilePreprocessorTest, WithoutADrawingOrWithOnlyCapitalsTheScaleIsOne)
{
    // The extension is matched by case: PLAN.SVG does not count as a drawing, so its 500 is
    // ignored and the scale falls back to 1.
    WriteDrawing("PLAN.SVG", 500);
    WriteCadastre("parcels.vfk");

    EXPECT_TRUE(Preprocess());

    EXPECT_EQ(ConvertedUnits("parcels.svg"), "1");
}

TEST_F(FilePreprocessorTest, AClipFileLeavesOnlyTheCroppedDrawing)
{
    WriteDrawing("plan.svg", 200);
    WriteCadastre("parcels.vfk");
    // The clip file has the cadastre's name with another extension and holds four numbers. The
    // test checks which files remain, not the cropped geometry.
    WriteFile(m_dir / "parcels.clip", "-100000000, -100000000, 100000000, 100000000");

    EXPECT_TRUE(Preprocess());

    // With a clip file, both the cadastre and the uncropped drawing made from it are removed. The
    // folder's own plan.svg must survive, and its scale of 200 reaches the cropped file.
    EXPECT_FALSE(fs::exists(m_dir / "parcels.vfk"));
    EXPECT_FALSE(fs::exists(m_dir / "parcels.svg"));
    EXPECT_EQ(ConvertedUnits("parcels_cropped.svg"), "200");
    EXPECT_TRUE(fs::exists(m_dir / "plan.svg"));
}

TEST_F(FilePreprocessorTest, ABrokenCadastreIsSkippedAndTheOthersConverted)
{
    // An empty file cannot be converted. It stays in place and yields no drawing, and the run as a
    // whole still reports success, so the result alone does not tell that a file was skipped.
    WriteFile(m_dir / "broken.vfk", "");
    WriteCadastre("parcels.vfk");

    EXPECT_TRUE(Preprocess());

    EXPECT_FALSE(fs::exists(m_dir / "broken.svg"));
    EXPECT_TRUE(fs::exists(m_dir / "broken.vfk"));
    EXPECT_EQ(ConvertedUnits("parcels.svg"), "1");
}

TEST_F(FilePreprocessorTest, ConvertingNamesTheDrawingAfterTheCadastre)
{
    // The name has two dots, and only the last extension may be replaced: map.v1.vfk becomes
    // map.v1.svg, not map.svg.
    WriteCadastre("map.v1.vfk");
    FilePreprocessor preprocessor;
    std::wstring svg;

    EXPECT_TRUE(preprocessor.ConvertVfkToSvg(WidePath(m_dir / "map.v1.vfk"), svg, 250));

    EXPECT_EQ(svg, WidePath(m_dir / "map.v1.svg"));
    EXPECT_EQ(ConvertedUnits("map.v1.svg"), "250");
    // Called directly, the conversion reports a missing input by returning false, not by throwing.
    EXPECT_FALSE(preprocessor.ConvertVfkToSvg(WidePath(m_dir / "missing.vfk"), svg, 250));
}

} // namespace
} // namespace korvex::test
