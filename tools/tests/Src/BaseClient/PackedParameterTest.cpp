// Bytes as a packed text entry of a command's parameter list: the entry's name,
// with an index when one is given, and 19 characters with the high bit set for
// the 16 bytes of a GUID, which the base add-on's unpacking reads back.
#include <gmock/gmock.h>

#include "Api/ErrorCodes.h"
#include "BaseClient/PackedParameter.h"
#include "CommandParameters.h"
#include "Src/AddonFixture.h"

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

TEST_F(PackedParameter, ANameTooLongForTheListIsRefused)
{
    const API_Guid guid {};
    AddonCommands::ParameterList list;
    EXPECT_EQ(AddPackedParameter(list, std::string(60, 'n').c_str(), &guid, sizeof guid, 12345), APIERR_BADPARS);
}

} // namespace
