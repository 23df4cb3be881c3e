/*
 * Builds an image that mixes four record kinds, exports it to a byte handle, imports it back and
 * compares the two. The same fixture then meets damaged bytes, where the import has to throw and
 * leave its target as it was. EveryKind makes a fresh image on every call, so the tests share no
 * state, and each test disposes of the handles it creates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GS/Blocks.h"
#include "GS/VectorImage.h"

namespace {

VectorImage EveryKind()
{
    VectorImage image;
    Sy_LinType line;
    line.layer = 4;
    line.end = {1, 2};
    image.AddArcRec(Sy_ArcType {2, {3, true}, {0, 0}, {1, 0}, {0, 1}, 1.0});
    image.AddLineRec(line);
    image.AddSplineRec(Sy_SplineType {{{{0, 0}, 0.1, 0.2, 0.3}}});
    image.AddHotspotRec(Sy_HotType {{5, 6}, 77});
    image.AddLineRec(Sy_LinType {});
    return image;
}

std::vector<VectorImageItem::Kind> Kinds(const VectorImage& image)
{
    std::vector<VectorImageItem::Kind> kinds;
    for (const VectorImageItem& item : image.Items())
        kinds.push_back(item.kind);
    return kinds;
}

} // namespace

TEST(VectorImage, EveryRecordKindSurvivesExportInItsOrder)
{
    const VectorImage image = EveryKind();
    GSHandle bytes = image.Export();
    VectorImage read;
    read.Import(bytes);
    GS::DisposeHandle(bytes);
    EXPECT_EQ(read, image);
    EXPECT_EQ(Kinds(read), (std::vector<VectorImageItem::Kind> {VectorImageItem::Arc, VectorImageItem::Line,
                               VectorImageItem::Spline, VectorImageItem::Hotspot, VectorImageItem::Line}));
    EXPECT_EQ(read.Items()[4].index, 1u);
    EXPECT_EQ(read.Lines()[0].layer, 4);
    EXPECT_EQ(read.Hotspots()[0].id, 77u);
}

TEST(VectorImage, DamagedBytesThrowAndLeaveTheImage)
{
    GSHandle bytes = EveryKind().Export();
    // The size is passed because the bytes may hold zeros, and the copy outlives the handle
    // disposed of next.
    const std::string exported(*bytes, GS::GetHandleSize(bytes));
    GS::DisposeHandle(bytes);
    // The length 9 keeps the zeros inside the literal; without it the string would end at the
    // first of them.
    const std::vector<std::string> damaged {exported.substr(0, exported.size() - 3), exported + "x",
        std::string("KXVI\1\0\0\0Z", 9), "KXV"};
    for (const std::string& text : damaged) {
        VectorImage image = EveryKind();
        GSHandle handle = GS::NewHandleFrom(text.data(), text.size());
        EXPECT_THROW(image.Import(handle), VectorImageException) << text.size();
        GS::DisposeHandle(handle);
        EXPECT_EQ(image, EveryKind());
    }
}
