#pragma once
// The record of a library object: its attributes (material, pen, line, library part,
// document name, state flags, parameters), placement (position, offset, angle,
// mirroring, ratios, relations) and quantities. Lamps share the quantities and
// derive their attributes from the object's.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/Point3DKX.h"
#include "Elements/TBool3.h"
#include "Elements/TCompositeQuantities.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/TParametersStorage.h"
#include "Formats/TLongStringId.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"

struct TObjectAttributes {
    // The capacity of document_name in bytes, the terminating NUL included.
    static constexpr size_t kDocumentNameSize = 256;

    TStringId material;
    TStringId pen;
    TStringId line;
    TLongStringId object;
    TLongStringId object_type;
    // NUL-terminated UTF-8.
    char document_name[kDocumentNameSize] = {};
    TBool3 is_placeable = EBool3Unset;
    TBool3 is_template = EBool3Unset;
    TBool3 missing_definition = EBool3Unset;
    TParametersStorage* parameters_link = nullptr;

    // Stores the text; one of kDocumentNameSize bytes or more throws KXException
    // "Too long document name" and changes nothing.
    void SetDocumentName(const std::string& text);
    // The ids when set, "document_name" always, the three states when set.
    void WriteObjectMembers(Json::Value& out) const;
    // The ids, a present "document_name", and "is_placeable", which always becomes
    // set: the member's value, or the current one with unset taken as false. A
    // "document_name" too long for the field is refused before anything is read.
    void ReadObjectMembers(const Json::Value& in);
};

struct TObjectPlacement {
    Point3DKX position;
    Point3DKX offset;
    double angle = 0.0;
    bool fixed_angle = false;
    bool reflected = false;
    double x_ratio = 1.0;
    double y_ratio = 1.0;
    TElementPlacement* placement_link = nullptr;
};

struct TObjectQuantities {
    double surface = 0.0;
    double volume = 0.0;
    TCompositeQuantities* layers_link = nullptr;
};

class DLLExport TObjectAttributesHolder : public TObjectAttributes, public IJsonDeSerializable {
public:
    // The object members, then "par" (only with parameters).
    void ToJson(Json::Value& out) const override;
    // The object members, then the parameters of a present "par".
    void FromJson(const Json::Value& in) override;

    TParametersStorage parameters;
};

class DLLExport TObjectPlacementHolder : public TObjectPlacement, public TElementPlacement {
public:
    void ToJson(Json::Value& out) const override;
    // A present "position" or "offset" is read over the current point; the angle,
    // flags and ratios; not the relations.
    void FromJson(const Json::Value& in) override;
};

class DLLExport TObjectQuantitiesHolder : public TObjectQuantities, public TCompositeQuantities {
public:
    void ToJson(Json::Value& out) const override;
};

class DLLExport TObjectInfo
    : public TElementInfoOf<TObjectAttributesHolder, TObjectPlacementHolder, TObjectQuantitiesHolder> {
public:
    explicit TObjectInfo(const TStringId& id);
};
