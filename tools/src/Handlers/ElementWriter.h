#pragma once
// Writing an element record into the host: the host element and memo the record
// starts from (the element its id names, or the type's defaults when it has
// none), the header fields, then the change or creation, the user data and the
// solid-element links. The kind's own fields come between (ElementKindWriters.h).
//
// A failure becomes a KXException with the host's code and a text naming the step.
// A failure after the element was written leaves it written: the request's undo
// step holds what was done.
#include <string>

#include "Api/ElementWriteTypes.h"
#include "Formats/TStringId.h"
#include "Handlers/ElementHandler.h"

class TElementInfo;
struct TElementInfoHeader;
class TSolidOperations;

// The parameter status that lets ApplyElement write.
constexpr int ParametersPrepared = 0;

// The host element and memo of the record: got with every memo part, or the
// defaults of the kind's type; then the header fields. `type` is the host type.
void PrepareElement(ElementHandler& handler, Int32 type, API_Element& element, API_ElementMemo& memo,
    const TElementInfo& info);
// The window's variant: the defaults come with the marker's record.
void PrepareOpeningElement(ElementHandler& handler, Int32 type, API_Element& element, API_ElementMemo& memo,
    API_SubElement& subElement, const TElementInfo& info);

// Changes the element the record names (the result stays empty) or creates it (the
// result is its GUID text), releasing the memo either way; then, as the flags ask,
// the user data (with its synchronisation block naming this element) and the solid
// links. A negative parameter status fails before anything is written.
void ApplyElement(ElementHandler& handler, std::string& result, int flags, API_Element& element,
    API_ElementMemo& memo, TElementInfo& info, int parameterStatus);
// The window's variant: the marker's record goes with the change or creation, and
// its user data is stored as the record holds it.
void ApplyOpeningElement(ElementHandler& handler, std::string& result, int flags, API_Element& element,
    API_ElementMemo& memo, API_SubElement& subElement, TElementInfo& info);

// The header's fields into the host head: story and layer (low 16 bits), group,
// hotlink and renovation filter GUIDs, and the renovation status.
void WriteHeader(const TElementInfoHeader& header, Host::ElementHeader& head);

// An index text as the host's 16-bit index: empty or non-numeric texts give 0; a
// value outside 0 to 32767 throws KXException (APIERR_BADINDEX, "Failed to prepare
// element parameters"), since narrowing it would pick another attribute.
Int16 IndexOf(const TStringId& text);

// One link per "targets" entry (this element operates on it) and per "operators"
// entry (it operates on this element). A link that exists already counts as made.
void CreateSolidLinks(const API_Guid& guid, const TSolidOperations& operations);
