// Bytes as a packed text entry of a command's parameter list: the entry's name,
// with an index when one is given, and (8 n + 7) / 7 characters with the high bit
// set for n bytes (19 for the 16 bytes of a GUID), which the base add-on's
// unpacking reads back.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "BaseClient/PackedParameter.h"
#include "CommandParameters.h"
#include "src/AddonFixture.h"

using namespace korvex::test;

namespace {

class PackedParameter : public AddonTest {};

TEST_F(PackedParameter, AGuidBecomesNineteenHighBitCharactersUnderItsName)
{
    const API_Guid guid {0x01020304, 0x0506, 0x0708, {0x80, 0xFF, 0, 1, 2, 3, 4, 5}};
    AddonCommands::ParameterList list;
    ASSERT_EQ(AddPackedParameter(list, "guid", &guid, sizeof guid), NoError);
    ASSERT_EQ(AddPackedParameter(list, "guid", &guid, sizeof guid, 3), NoError);
    for (const char* name : {"guid", "guid_3"}) {
        std::string text;
        ASSERT_EQ(AddonCommands::ReadText(list.Handle(), name, text), NoError) << name;
        ASSERT_EQ(text.size(), 19u) << name;
        for (char c : text)
            EXPECT_NE(static_cast<unsigned char>(c) & 0x80, 0) << name;
        API_Guid back {};
        EXPECT_EQ(AddonCommands::UnpackBytes(text.c_str(), &back, sizeof back), 0);
        EXPECT_EQ(back, guid) << name;
    }
}

TEST_F(PackedParameter, AnyBytesPackIntoHighBitCharactersThatUnpackBack)
{
    struct Case {
        std::size_t count;
        int index;
        std::string name;
        const char* entry;
    };
    const std::string longName(60, 'n');
    const Case cases[] = {{0, -1, "guid", "guid"}, {1, 0, "guid", "guid_0"}, {7, 12, "guid", "guid_12"},
        {8, -1, "guid", "guid"}, {16, 12, longName, nullptr}};
    for (const Case& c : cases) {
        for (int value = 0; value < 256; ++value) {
            SCOPED_TRACE(std::to_string(c.count) + " bytes of " + std::to_string(value));
            std::vector<unsigned char> bytes(c.count, static_cast<unsigned char>(value));
            if (!bytes.empty())
                bytes.front() = static_cast<unsigned char>(255 - value);
            AddonCommands::ParameterList list;
            ASSERT_EQ(AddPackedParameter(list, c.name.c_str(), bytes.data(), bytes.size(), c.index), NoError);
            const std::string entry = c.entry != nullptr ? c.entry : c.name + "_" + std::to_string(c.index);
            std::string text;
            ASSERT_EQ(AddonCommands::ReadText(list.Handle(), entry.c_str(), text), NoError);
            ASSERT_EQ(text.size(), (8 * c.count + 7) / 7);
            for (char character : text)
                ASSERT_NE(static_cast<unsigned char>(character) & 0x80, 0);
            std::vector<unsigned char> back(c.count, 0xA5);
            // A count that fills the characters exactly carries one character more than the reader needs.
            EXPECT_EQ(AddonCommands::UnpackBytes(text.c_str(), back.data(), back.size()), c.count % 7 == 0 ? 1 : 0);
            ASSERT_EQ(back, bytes);
        }
    }
}

TEST_F(PackedParameter, ANameTooLongForTheListIsRefused)
{
    const API_Guid guid {};
    AddonCommands::ParameterList list;
    EXPECT_EQ(AddPackedParameter(list, std::string(60, 'n').c_str(), &guid, sizeof guid, 12345), APIERR_BADPARS);
}

} // namespace
