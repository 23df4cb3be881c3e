#pragma once
// The project's active pen table: the first pen table that is in use for the
// model, with its 256 pen slots (slot i holds pen i + 1). Main thread only.
#include <array>
#include <string>

#include "GS/GSTypes.h"

struct TPenSlot {
    int id = 0; // 0: the table has no such pen
    std::wstring description;
    double width = 0.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

struct TPenTableRecord {
    static constexpr int kSlots = 256;

    int index = -1;
    std::string name; // as the host stores it
    bool active_for_model = false;
    bool active_for_layout = false;
    std::array<TPenSlot, kSlots> pens;
};

struct API_Attribute;

// Reads the table active for the model into the record: its index, name, flags
// and pens. A failed count or read answers the host's error, a deleted table is
// passed over; APIERR_BADPARS when no table up to the last 16-bit index
// (AttributeHeaders::LastIndex) is active for the model.
GSErrCode GetActivePenTable(TPenTableRecord& record);
// Copies the table's header and flags into the record and, with pens, its pens
// from its extended definition (APIERR_BADPARS when that has no pen list).
GSErrCode ReadPenTable(const API_Attribute& attribute, bool withPens, TPenTableRecord& record);
