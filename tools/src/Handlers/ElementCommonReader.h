#pragma once
// The steps every element read shares: fetching the host element by the
// record's id, the record header, and, as the flags ask, user data, geometry,
// the quantity request, IFC data and solid operations. A quantity request the
// host refuses as bad parameters clears the quantities flag, so the kind's reader
// skips its quantities and the answer shows the record's defaults.
#include <string>

#include "Handlers/ElementHandler.h"

struct API_Element;
class TElementInfo;
struct TElementInfoHeader;
class TSolidOperations;
struct API_Guid;

void ReadElementCommon(ElementHandler& handler, API_Element& element, ElementHandler::TQuantityData& quantities,
    TElementInfo& info, int& flags);

// The element the id names, when it is of the host type: a GUID that names no
// element, or one of another type, throws KXException (APIERR_BADID, "Failed to
// get element data"), so that an element of another kind is answered as no element
// at all; another host error throws with its code.
void GetElementOfType(const std::string& id, Int32 hostType, API_Element& element);

// Whether the id names an element of the host type that can be read: not an id
// that names no element, nor one of another type, nor one whose read fails.
bool NamesElementOfType(const std::string& id, Int32 hostType);

// The header from the element's head: floor, group, hotlink, layer, renovation
// filter, renovation, Teamwork lock and owner.
void FillElementHeader(const API_Element& element, TElementInfoHeader& header);

// The operators that cut the element and the targets it cuts; a failed list adds
// nothing and a link whose flags or operation cannot be read is skipped.
void ReadSolidOperations(const API_Guid& guid, TSolidOperations& operations);

// The host's code of a record's solid operation; unknown values subtract.
GSType SolidOperationHostCode(int32_t operation);

// The host GUID's text, UTF-8 ("" stays "" in an id: the null GUID has no id).
std::string GuidText(const API_Guid& guid);
// The text parsed as a GUID; the null GUID when it is none.
API_Guid GuidOf(const std::string& text);
