/*
 * Builds the shell record from three holders, where the attributes holder adds its own JSON
 * conversion to a plain structure and the other two rely on their bases for it.
 */
#pragma once
// The record of a shell: its attributes (shell type, pens, lines, structure),
// placement (relations only) and quantities.
#include <cstdint>

#include "Elements/IJsonDeSerializable.h"
#include "Elements/TElementInfo.h"
#include "Elements/TElementPlacement.h"
#include "Elements/THorizontalStructureQuantities.h"
#include "Elements/TShellBaseAttributes.h"
#include "Library/DLLExport.h"

struct TShellAttributes : public TShellBaseAttributes {
    enum ShellType : int32_t { EExtruded = 0, ERevolved = 1, ERuled = 2 };

    int32_t shell_type = EExtruded;
};

struct TShellPlacement {
    // Stays null in a structure created on its own; the TShellInfo constructor sets it to the
    // record's placement, so a plain copy can still reach that data while the record lives.
    TElementPlacement* placement_link = nullptr;
};

class DLLExport TShellAttributesHolder : public TShellAttributes, public IJsonDeSerializable {
public:
    void ToJson(Json::Value& out) const override;
    void FromJson(const Json::Value& in) override;
};

class DLLExport TShellPlacementHolder : public TShellPlacement, public TElementPlacement {};

class DLLExport TShellInfo
    : public TElementInfoOf<TShellAttributesHolder, TShellPlacementHolder, THorizontalStructureQuantitiesHolder> {
public:
    explicit TShellInfo(const TStringId& id);
};
