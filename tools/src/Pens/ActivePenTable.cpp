/*
 * Finds the first pen table in use for the model and copies it into plain records.
 * GetActivePenTable goes through the attribute indexes and has ReadPenTable copy just the header
 * and flags of each table, then calls it again with pens for the match. ReadPens files each pen
 * under its own number, whatever its position in the host's list.
 */
#include "Pens/ActivePenTable.h"

#include <cmath>
#include <cstring>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Attributes/AttributeHeader.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"
#include "Platform/CodePage.h"

namespace {

// The longest pen description kept, in characters.
constexpr std::size_t kMaxDescription = 511;

std::wstring Description(const Host::PenRecord& pen)
{
    // A description that fills the whole field has no NUL, so the field's size bounds the search.
    const std::string bytes(pen.description, ::strnlen(pen.description, sizeof pen.description));
    std::wstring text = GS::UniString::FromCodePage(bytes, Platform::AnsiCodePage()).ToWide();
    if (text.size() > kMaxDescription)
        text.resize(kMaxDescription);
    return text;
}

void ReadPens(Host::PenRecord** pens, TPenTableRecord& record)
{
    const std::size_t count = GS::GetHandleSize(reinterpret_cast<GSHandle>(pens)) / sizeof(Host::PenRecord);
    for (std::size_t i = 0; i < count && i < TPenTableRecord::kSlots; ++i) {
        const Host::PenRecord& pen = (*pens)[i];
        // Pen 1 goes to slot 0 and pen 255 to slot 254, so the last slot is never filled here.
        // Slots of pens the list lacks keep what they held, so the caller passes a fresh record.
        if (pen.index < 1 || pen.index > 255)
            continue;
        TPenSlot& slot = record.pens[pen.index - 1];
        slot.id = pen.index;
        // A negative, infinite or NaN width becomes 0.
        slot.width = pen.width > 0.0 && std::isfinite(pen.width) ? pen.width : 0.0;
        slot.description = Description(pen);
        slot.r = pen.color.red;
        slot.g = pen.color.green;
        slot.b = pen.color.blue;
    }
}

} // namespace

GSErrCode ReadPenTable(const API_Attribute& attribute, bool withPens, TPenTableRecord& record)
{
    record.index = attribute.header.index;
    record.name.assign(attribute.header.name, ::strnlen(attribute.header.name, sizeof attribute.header.name));
    record.active_for_model = attribute.penTable.activeForModel;
    record.active_for_layout = attribute.penTable.activeForLayout;
    if (!withPens)
        return NoError;
    API_AttributeDefExt definition;
    GSErrCode error = ACAPI_Attribute_GetDefExt(Host::PenTableAttribute, attribute.header.index, &definition);
    if (error == NoError && definition.pens == nullptr)
        error = APIERR_BADPARS;
    if (error == NoError)
        ReadPens(definition.pens, record);
    // Reached after a failure too, so the definition's handles are released on both paths.
    ACAPI_DisposeAttrDefsHdlsExt(&definition);
    return error;
}

GSErrCode GetActivePenTable(TPenTableRecord& record)
{
    Int32 count = 0;
    if (const GSErrCode error = ACAPI_Attribute_GetNum(Host::PenTableAttribute, &count); error != NoError)
        return error;
    // The second bound keeps the cast to Int16 from wrapping.
    for (Int32 index = 1; index <= count && index <= AttributeHeaders::LastIndex; ++index) {
        API_Attribute attribute;
        attribute.header.type = Host::PenTableAttribute;
        attribute.header.index = static_cast<Int16>(index);
        const GSErrCode error = ACAPI_Attribute_Get(&attribute);
        if (error == APIERR_DELETED)
            continue;
        if (error != NoError)
            return error;
        // Each table tried overwrites the header fields, so when none is active the record keeps
        // those of the last one read.
        ReadPenTable(attribute, false, record);
        if (record.active_for_model)
            return ReadPenTable(attribute, true, record);
    }
    return APIERR_BADPARS;
}
