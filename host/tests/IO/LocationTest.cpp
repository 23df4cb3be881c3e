/*
 * Checks how a location normalises a path and how names are added, read and removed at its end.
 * The steps work on one location in turn, so each expectation rests on the calls before it.
 */
#include <gtest/gtest.h>

#include "Api/ErrorCodes.h"
#include "IO/Folder.h"
#include "IO/Location.h"

TEST(Location, LocalNamesAreAddedAndRemovedAtTheEnd)
{
    IO::Location location(std::string("C:\\Korvex\\Add-Ons\\"));
    EXPECT_EQ(location.ToUtf8Path(), "C:/Korvex/Add-Ons");
    EXPECT_EQ(location.AppendToLocal(IO::Name(GS::UniString::FromUtf8("ETICS"))), NoError);
    IO::Name last;
    EXPECT_EQ(location.GetLastLocalName(&last), NoError);
    EXPECT_EQ(last.ToString().ToUtf8(), "ETICS");
    EXPECT_EQ(location.DeleteLastLocalName(), NoError);
    EXPECT_EQ(location.ToUtf8Path(), "C:/Korvex/Add-Ons");
    // A name that contains a separator would add two levels at once; it is refused, and so is an
    // empty name.
    EXPECT_EQ(location.AppendToLocal(IO::Name(GS::UniString::FromUtf8("a/b"))), APIERR_BADNAME);
    EXPECT_EQ(location.AppendToLocal(IO::Name()), APIERR_BADNAME);

    // The root has no last name to delete, yet it accepts one, and deleting that one leads back to
    // "/" and not to an empty path.
    IO::Location root(std::string("/"));
    EXPECT_EQ(root.DeleteLastLocalName(), APIERR_BADPARS);
    EXPECT_EQ(root.AppendToLocal(IO::Name(GS::UniString::FromUtf8("tmp"))), NoError);
    EXPECT_EQ(root.ToUtf8Path(), "/tmp");
    EXPECT_EQ(root.DeleteLastLocalName(), NoError);
    EXPECT_EQ(root.ToUtf8Path(), "/");

    GS::UniString path;
    EXPECT_EQ(IO::Location().ToPath(&path), APIERR_BADPARS);
    EXPECT_FALSE(IO::Folder::Exists(IO::Location()));
}
