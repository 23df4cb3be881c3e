#pragma once
// The host-neutral record of one host element: its header, IFC data, user data, 3D
// geometry and solid-element operations, and (in each kind's class) three parts of
// its own: attributes, placement and quantities, each a holder that writes (and for
// attributes and placement reads) its JSON form.
//
// A record owns everything it holds and is not copyable: the links inside its
// parts point into the record itself. One thread builds, fills, writes and destroys
// a record.
#include "Elements/IJsonDeSerializable.h"
#include "Elements/IJsonSerializable.h"
#include "Elements/TElementGeometry.h"
#include "Elements/TElementInfoHeader.h"
#include "Elements/TElementType.h"
#include "Elements/TSolidOperations.h"
#include "Formats/TStringId.h"
#include "Library/DLLExport.h"
#include "UserData/IFCUserData.h"
#include "UserData/KorvexUserData.h"

class DLLExport TElementInfo {
public:
    TElementInfo(const TStringId& id, TElementType type);
    TElementInfo(const TElementInfo&) = delete;
    TElementInfo& operator=(const TElementInfo&) = delete;
    virtual ~TElementInfo();

    // The kind's parts; the references live as long as the record.
    virtual const IJsonSerializable& GetAttributes() const = 0;
    virtual IJsonDeSerializable& GetAttributes() = 0;
    virtual const IJsonSerializable& GetPlacement() const = 0;
    virtual IJsonDeSerializable& GetPlacement() = 0;
    virtual const IJsonSerializable& GetQuantities() const = 0;

    TElementInfoHeader header;
    IFCUserData ifc;
    KorvexUserData user_data;
    TElementGeometry geometry;
    TSolidOperations solid_operations;
};

// The record class of one kind: the base with the kind's three holders, in the
// order attributes, placement, quantities.
template <typename Attributes, typename Placement, typename Quantities>
class TElementInfoOf : public TElementInfo {
public:
    using TElementInfo::TElementInfo;

    const IJsonSerializable& GetAttributes() const override { return attributes; }
    IJsonDeSerializable& GetAttributes() override { return attributes; }
    const IJsonSerializable& GetPlacement() const override { return placement; }
    IJsonDeSerializable& GetPlacement() override { return placement; }
    const IJsonSerializable& GetQuantities() const override { return quantities; }

    Attributes attributes;
    Placement placement;
    Quantities quantities;
};
