/*
 * Runs a document placement inside one undoable host command, or a measuring pass outside of it,
 * and holds the small services the walk uses while it places elements. Elements made through
 * CreateInGroup are collected by GUID in a group, and CreateGroups later turns the collected
 * groups into host groups. Groups travel as untyped pointers that only this code casts back to
 * their array type, so they must be made and deleted by the methods here. Colours become pens
 * through the attribute creator, whose cache is switched together with that of the line types.
 */
#include "DocumentCreator/CACDocumentCreator.h"

#include <cstdio>
#include <exception>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/OwnResources.h"
#include "Config/KXLogger.h"
#include "Drawing/CACDocument.h"
#include "Drawing/CACDocumentElement.h"
#include "DocumentCreator/CreatorParts.h"
#include "HostUtils/FieldText.h"
#include "Addon/MKXProgressListener.h"
#include "GS/Blocks.h"
#include "Platform/TextMeasurement.h"
#include "Library/utils.h"

namespace {

constexpr const char* kUndoName = "Create Korvex Document";

using ElementsGroup = GS::Array<API_Guid>;

} // namespace

void ReportHostFailure(const char* operation, GSErrCode code)
{
    DBPrintf("%s: %s", operation, Host::ErrorName(code).c_str());
    Host_Beep();
}

// The text is cut to fit 511 bytes plus the terminator, so a long message loses its end, starting
// with the error name.
void AlertHostError(const char* message, GSErrCode code)
{
    const std::string name = Host::ErrorName(code);
    char text[512];
    std::snprintf(text, sizeof text, "%s: %s", message, name.c_str());
    Host::ReportAlert(GS::UniString::FromUtf8(text));
}

CACDocumentCreator::CACDocumentCreator() : m_textMeasurer(std::make_unique<TextMeasurer>()) {}

CACDocumentCreator::~CACDocumentCreator() = default;

int CACDocumentCreator::CreateDocument(CACDocument& document, const std::string& name, double scale,
    const TACTransformation& transformation, bool boxOnly, bool createShapes, double& maxTextSize,
    std::vector<TTextureImageInfo>& pictures, MKXProgressListener& listener, int32_t reserved,
    const TACBoundingBox& clip)
{
    const std::size_t count = document.ownedElements.size();
    // Measuring needs no undo step. It also ignores the caller's clip and passes an empty box, and
    // an exception reaches the caller instead of becoming an error code.
    if (boxOnly) {
        KX_LOG_SCOPE("Creating document compute, size: {0}", count);
        return CreateDocumentInternal(document, name, scale, transformation, boxOnly, createShapes, maxTextSize,
            pictures, listener, reserved, TACBoundingBox{});
    }
    KX_LOG_SCOPE("Creating document, size: {0}", count);
    int result = 0;
    const GSErrCode undoResult = ACAPI_CallUndoableCommand(GS::UniString::FromUtf8(kUndoName), [&]() -> GSErrCode {
        KX_LOG_SCOPE("Inside create document, size: {0}", count);
        // Exceptions are turned into a code inside the callback, so that none derived from
        // std::exception unwinds through the host's undo call.
        try {
            return CreateDocumentInternal(document, name, scale, transformation, boxOnly, createShapes, maxTextSize,
                pictures, listener, reserved, clip);
        } catch (const std::exception&) {
            // The callers report the code: a failed placement must not read as success.
            KX_LOG(false, "Document create error");
            // The walk ended before it could free its groups.
            for (void* group : GetElementsGroupVector())
                DeleteElementsGroup(group);
            // The pointers were just deleted; clearing the list keeps a later placement from using
            // or freeing them again.
            GetElementsGroupVector().clear();
            return APIERR_GENERAL;
        }
    });
    result = undoResult;
    KX_LOG(false, "Undoable res code: {0}", result);
    return result;
}

int16_t CACDocumentCreator::GetFloorIndex()
{
    Host::StoryInfo stories;
    if (ACAPI_Environment(FourCharCode("GSTO"), &stories, nullptr, nullptr) != NoError)
        return 0;
    // The story list is a handle the host allocated for this call. Only activeStory is needed, and
    // it lies in the record itself, so it can still be read after the release.
    GS::DisposeHandle(reinterpret_cast<GSHandle>(stories.stories));
    return stories.activeStory;
}

double CACDocumentCreator::GetDrawingScale()
{
    // Stays the answer when the call fails, since its result is not checked.
    double scale = 2.0;
    ACAPI_Database(FourCharCode("GSCL"), &scale, nullptr, nullptr);
    return scale;
}

int32_t CACDocumentCreator::GetLayerIndex(const std::wstring& name, const std::wstring&)
{
    API_Attribute layer{};
    layer.header.type = Host::LayerAttribute;
    CopyToField(GS::UniString::FromWide(name), layer.header.name, sizeof(layer.header.name));
    layer.header.flags = 0;
    // A layer of that name answers its index with APIERR_ATTREXIST; a refused name 0.
    ACAPI_Attribute_Create(&layer);
    return layer.header.index;
}

// The list receives the same pointer that is returned, so the group can still be found and freed
// when the walk ends early.
void* CACDocumentCreator::NewElementsGroup(std::vector<void*>& groups)
{
    auto* group = new ElementsGroup();
    groups.push_back(group);
    return group;
}

void CACDocumentCreator::DeleteElementsGroup(void* group)
{
    // The cast restores the real type, without which delete could not run the array's destructor.
    // A null group is harmless.
    delete static_cast<ElementsGroup*>(group);
}

int CACDocumentCreator::CreateGroups(std::vector<void*>& groups, MKXProgressListener& listener)
{
    KX_LOG(false, "CreateGroups started");
    const double total = static_cast<double>(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // Progress counts from 1, so the last group reports the full total.
        listener.SetProgressValue(static_cast<double>(i + 1), total, 0.0);
        const auto* group = static_cast<const ElementsGroup*>(groups[i]);
        // Null entries and groups with fewer than two elements are skipped: a single element needs
        // no group.
        if (group == nullptr || group->GetSize() < 2)
            continue;
        API_Guid made{};
        if (const GSErrCode error = ACAPI_ElementGroup_Create(*group, &made, nullptr); error != NoError)
            KX_LOG(true, "CreateGroups err:{0} Group size: {1}", error, group->GetSize());
    }
    KX_LOG(false, "CreateGroups finished");
    return 0;
}

// A negative colour means none and leaves the pen as it was. Otherwise the colour is split as
// 0xRRGGBB: 0xFF8000 gives red 1.0, green 128 / 255 = 0.502 and blue 0.
void CACDocumentCreator::ApplyColorPen(int32_t, CACDocumentElement& element, TACDrawAttributes& attributes)
{
    if (element.GetColor() < 0)
        return;
    const NearestPen::RGBColor color{((element.GetColor() >> 16) & 0xFF) / 255.0, ((element.GetColor() >> 8) & 0xFF) / 255.0,
        (element.GetColor() & 0xFF) / 255.0};
    attributes.pen = m_attributeCreator.GetNearestPen(color);
}

void CACDocumentCreator::SetCaches(bool on)
{
    m_attributeCreator.SetNearestPenCache(on);
    m_lineTypes.SetCached(on);
}

Int32 CACDocumentCreator::PenOf(const TACDrawAttributes& attributes)
{
    // Only -1 asks for a lookup by colour; any other pen is used as it is.
    if (attributes.pen != -1)
        return attributes.pen;
    return GetNearestPenForRGB(m_attributeCreator, static_cast<UInt32>(attributes.color));
}

void CACDocumentCreator::FillHead(API_Element& element, Int32 type, int32_t layer, int16_t floor)
{
    element.header.type = type;
    element.header.story = floor;
    element.header.layer = static_cast<Int16>(layer);
}

GSErrCode CACDocumentCreator::CreateInGroup(API_Element& element, API_ElementMemo* memo, void* group)
{
    const GSErrCode error = ACAPI_Element_Create(&element, memo);
    // The GUID is read from the header after the creation, so a refused element never enters the
    // group.
    if (error == NoError)
        AppendToGroup(group, element.header.guid);
    return error;
}

void AppendToGroup(void* group, const API_Guid& guid)
{
    // A null group means the element is placed without being grouped.
    if (group != nullptr)
        static_cast<ElementsGroup*>(group)->Push(guid);
}
