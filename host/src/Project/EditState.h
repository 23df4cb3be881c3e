#pragma once
// What the project keeps about changes that add-ons make to it in place: the
// log of change, edit and delete calls and of rebuilds (by database type), the
// default parameters of library parts, and the editing of library-part
// parameters that is open ('OPAR' to 'CPAR').
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Api/ApiGuid.h"
#include "Api/ElementTypes.h"

namespace HostProject {

struct ElementChangeCall {
    API_Guid element;
    UInt32 mask = 0;
    bool withParameters = false;
};

struct ElementEditCall {
    GSType kind = 0;
    std::vector<API_Guid> elements;
};

struct EditState {
    std::vector<ElementChangeCall> changes;
    std::vector<ElementEditCall> edits;
    std::vector<std::vector<API_Guid>> deletions;
    std::map<Int32, int> rebuilds; // by database type
    // "OPAR <index>", "GPAR", "CPAR", in the order called.
    std::vector<std::string> parameterCalls;
    // By library-part index: the parameters a new instance takes.
    std::map<Int32, std::vector<Host::LibraryParameter>> partParameters;
    // The library part whose parameters are being edited.
    std::optional<Int32> openParameters;

    // Writing whole elements: ACAPI_Element_GetDefaultsExt, _CreateExt, _ChangeExt,
    // _SolidLink_Create and ACAPI_LibPart_Search with their arguments, in the order called.
    std::vector<std::string> writeCalls;
    // By library-part index: the array numbers and texts of its parameters, kept
    // as an element's memo keeps them (partParameters' arrayStart points into them).
    std::map<Int32, std::vector<double>> partArrayValues;
    std::map<Int32, std::u16string> partArrayTexts;
    // The list being edited: 'OPAR' copies the part's parameters, 'CHGP' changes
    // it, 'GPAR' answers it.
    std::vector<Host::LibraryParameter> openList;
    std::vector<double> openArrayValues;
    std::u16string openArrayTexts;
};

} // namespace HostProject
