// The file types of the exports' save dialogs: the three groups with their
// types, and the content checks over files written by the test.
#include <gmock/gmock.h>

#include <fstream>

#include "Exports/ExportFileTypes.h"
#include "IO/Location.h"
#include "support/TempDir.h"

namespace korvex::test {
namespace {

// The walk goes from a type's id to its record and, by its group, to the group's name, so a type
// registered under the wrong group fails here.
TEST(ExportFileTypes, TheManagerHoldsTheThreeGroupsWithOneTypeEach)
{
    const FTM::FileTypeManager& manager = ExportFileTypes::Manager();
    EXPECT_EQ(manager.Name(), "KorvexTools");
    struct Expected {
        FTM::TypeID id;
        const char* group;
        const char* extension;
        GSType type;
        Int32 icon;
    };
    for (const Expected& e : {Expected{ExportFileTypes::Thermiq(), "Thermiq", "thmq", FourCharCode("THMQ"), 32564},
             Expected{ExportFileTypes::Ifc(), "Ifc", "ifc", FourCharCode("IFC "), 32564},
             Expected{ExportFileTypes::All(), "All", "*", FourCharCode("****"), 0}}) {
        // Asserted because the record is dereferenced below; the group's name tells which entry
        // was missing.
        const FTM::FileType* type = manager.GetType(e.id);
        ASSERT_NE(type, nullptr) << e.group;
        EXPECT_EQ(manager.GroupName(manager.GroupOf(e.id)), e.group);
        EXPECT_EQ(type->extension, e.extension);
        EXPECT_EQ(type->creator, FourCharCode("GSAC"));
        EXPECT_EQ(type->type, e.type) << e.group;
        EXPECT_EQ(type->icon, e.icon) << e.group;
    }
}

// The flags are the expected answers of the two content checks. The type for all files needs no
// flag, as it must accept each case.
struct ContentCase {
    const char* name;
    std::string content;
    bool thermiq;
    bool ifc;
};

TEST(ExportFileTypes, ContentChecksReadTheStartOfTheFile)
{
    // The tag has 29 characters, its leading apostrophe included. With 483 blanks before it, it
    // ends exactly at byte 512 and is found; with 484 its last character is byte 513 and the check
    // answers no.
    const std::string tag = "'BrakenfeldInsulation-Thermiq";
    const std::vector<ContentCase> cases = {
        {"an IFC file", "ISO-10303-21;\nHEADER;", false, true},
        {"the IFC header alone", "ISO-10303-21;", false, true},
        {"the IFC header without its semicolon", "ISO-10303-21\n", false, false},
        {"the IFC header after a blank", " ISO-10303-21;", false, false},
        {"the Thermiq tag first", tag + " version 3", true, false},
        {"the Thermiq tag ending at byte 512", std::string(512 - tag.size(), ' ') + tag, true, false},
        {"the Thermiq tag reaching past byte 512", std::string(513 - tag.size(), ' ') + tag, false, false},
        {"an empty file", "", false, false},
    };
    TempDir dir{"korvex-file-types"};
    for (const ContentCase& c : cases) {
        const std::filesystem::path file = dir / "file";
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before any check reads it. Truncating matters because all cases share one
        // file name, and a longer earlier content would otherwise leave its tail.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        const IO::Location location(file.string());
        EXPECT_EQ(ExportFileTypes::Manager().IsOfType(ExportFileTypes::Thermiq(), location), c.thermiq) << c.name;
        EXPECT_EQ(ExportFileTypes::Manager().IsOfType(ExportFileTypes::Ifc(), location), c.ifc) << c.name;
        EXPECT_TRUE(ExportFileTypes::Manager().IsOfType(ExportFileTypes::All(), location)) << c.name;
    }
    // A file that cannot be opened counts as neither format, while the check for any file accepts
    // it, so that one does not depend on content.
    const IO::Location missing((dir / "missing").string());
    EXPECT_FALSE(ExportFileTypes::IsThermiqFile(missing));
    EXPECT_FALSE(ExportFileTypes::IsIfcFile(missing));
    EXPECT_TRUE(ExportFileTypes::IsAnyFile(missing));
}

} // namespace
} // namespace korvex::test
