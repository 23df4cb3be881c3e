#pragma once
// One attribute of the in-memory project: the attribute record the host answers,
// its name as the host keeps it (UTF-16), its definitions (a composite's skins and
// skin lines, a fill's lines, lengths and symbol items, a line type's items, a
// zone category's stamp parameters, a profile's vector image, a pen table's pens,
// a layer combination's layers) and the user data that add-ons keep on it, by add-on.
#include <map>
#include <string>
#include <vector>

#include "Api/AttributeTypes.h"
#include "Api/CommandTypes.h"
#include "Api/DrawingTypes.h"
#include "Api/ErrorCodes.h"
#include "GS/UniString.h"
#include "Project/ProjectRecords.h"

namespace HostProject {

struct ProjectAttribute {
    API_Attribute record;
    GS::UniString name;
    std::vector<Host::CompositeSkin> skins;
    std::vector<Host::CompositeLine> skinLines;
    std::vector<Host::FillLine> fillLines;
    std::vector<double> lineLengths;
    std::vector<Host::SymbolLine> symbolLines;
    std::vector<Host::SymbolArc> symbolArcs;
    // A line type's items: dashes of a dashed type, drawing items of a symbol type.
    std::vector<Host::DashItem> dashItems;
    std::vector<Host::LineItem> lineItems;
    std::string profileVectorImage; // the exported image's bytes
    std::vector<Host::PenRecord> pens;
    // A zone category's stamp parameters, a layer combination's layers.
    std::vector<Host::ZoneParameter> zoneParameters;
    std::vector<Host::LayerCombinationEntry> layerEntries;
    // A building material's texts.
    GS::UniString manufacturer;
    GS::UniString description;
    GS::UniString identifier;
    std::map<Host::ModuleId, StoredData> userData;
    // Host calls that fail on this attribute, by the call's name, with the code
    // they answer (ACAPI_Attribute_Get).
    std::map<std::string, GSErrCode> failingCalls;

    // A composite's record counts its skins and sums their thicknesses, and a
    // separator line lies on each side of every skin, as the host keeps them; a
    // project file lists only the skins.
    void MatchCompositeToSkins()
    {
        record.composite.skinCount = static_cast<Int16>(skins.size());
        record.composite.totalThickness = 0.0;
        for (const Host::CompositeSkin& skin : skins)
            record.composite.totalThickness += skin.thickness;
        skinLines.resize(skins.size() + 1);
    }

    GSErrCode Failure(const std::string& call) const
    {
        const auto failing = failingCalls.find(call);
        return failing == failingCalls.end() ? NoError : failing->second;
    }
};

} // namespace HostProject
