// Pictures as host pictures carrying their file's bytes.
#include "DocumentCreator/CACDocumentCreator.h"

#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "DocumentCreator/CreatorParts.h"
#include "DocumentCreator/HostHandles.h"
#include "GS/UniString.h"
#include "GX/ImageBase.h"
#include "IO/Location.h"
#include "Platform/FileReads.h"

namespace {

constexpr Int32 kPngFormat = 5;
constexpr Int32 kRasterFormat = 4;
constexpr Int32 kStorage = 4;

// The whole file in a new handle; null when it cannot be read whole.
GSHandle ReadWholeFile(const std::string& path)
{
    // The file is read completely before the handle is made, so a failed read leaves no handle to
    // release. On success the handle belongs to the caller.
    std::string content;
    if (!Platform::ReadWholeDocument(path, content))
        return nullptr;
    GSHandle bytes = GS::NewHandle(content.size());
    if (bytes == nullptr)
        return nullptr;
    std::memcpy(*bytes, content.data(), content.size());
    DBPrintf("Tiff file size: %d", static_cast<int>(content.size()));
    return bytes;
}

} // namespace

int CACDocumentCreator::CreatePictureElement(const Point3DKX& centre, const Point3DKX&, double width, double height,
    double angle, const std::wstring& path, int32_t layer, int16_t floor, void* group)
{
    const std::string utf8Path = GS::UniString::FromWide(path).ToUtf8();
    GX::ImageFileInfo info;
    GX::ImageBase::GetFileInfo(IO::Location(utf8Path), &info);
    // Decided by the path and not by the file's bytes. The same answer sets both the format and
    // the transparency, so the two agree.
    const bool png = path.find(L".png") != std::wstring::npos;
    API_Element element{};
    FillHead(element, Host::PictureElement, layer, floor);
    element.picture.mirrored = false;
    element.picture.format = png ? kPngFormat : kRasterFormat;
    element.picture.transparent = png;
    element.picture.keepRatio = true;
    element.picture.storage = kStorage;
    element.picture.extra = angle;
    // The frame is built around the centre: a centre of (10, 5) with width 4 and height 2 gives
    // the corners (8, 4) and (12, 6).
    const Host::Coord low{centre.x - width / 2.0, centre.y - height / 2.0};
    element.frame.position = low;
    element.frame.frameLow = low;
    element.frame.frameHigh = {low.x + width, low.y + height};
    API_ElementMemo memo{};
    ScopedMemo release(memo);
    // The memo takes over the handle, and the guard above releases it after the host call.
    memo.pictureData = ReadWholeFile(utf8Path);
    // Without the file's bytes no picture is created, and the lookup below still decides the
    // answer.
    if (memo.pictureData != nullptr)
        CreateInGroup(element, &memo, group);
    // The answer comes from reading the element back by its GUID, not from the create call, whose
    // result is not looked at.
    API_Element created{};
    created.header.guid = element.header.guid;
    return ACAPI_Element_Get(&created, 0);
}
