#pragma once
// The readers of each element kind: quantities first when the flags ask for
// them (and quantity data is given), then attributes, then placement, each only
// when its flag is set. The memo is the caller's (favourites) or, when null, read
// from the host with the library-part parameters only; a get operation (null
// memo) also reads a wall's relations.
#include <memory>
#include <string>

#include "Api/ApiGuid.h"
#include "Handlers/ElementHandler.h"

struct API_Element;
struct API_ElementMemo;
class TParametersStorage;
struct TOpeningAttributes;
struct TObjectAttributes;
struct TShellBaseAttributes;
namespace Host {
struct OpeningData;
}

using QuantityData = ElementHandler::TQuantityData;

void ReadWall(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TWallInfo& info);
void ReadSlab(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TSlabInfo& info);
void ReadRoof(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TRoofInfo& info);
void ReadShell(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TShellInfo& info);
void ReadColumn(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TColumnInfo& info);
void ReadBeam(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TBeamInfo& info);
void ReadDoorWindow(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TDoorWindowInfo& info);
void ReadSkylight(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TSkylightInfo& info);
void ReadLamp(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TLampInfo& info);
void ReadObject(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TObjectInfo& info);
void ReadZone(ElementHandler& handler, const API_Element& element, const API_ElementMemo* memo,
    QuantityData* quantities, int flags, TZoneInfo& info);

// The record of a favourite's kind with its attributes and placement; null for
// kinds that have no favourite record (zones and every kind without a route).
std::unique_ptr<TElementInfo> ReadFavoriteRecord(ElementHandler& handler, const API_Element& element,
    const API_ElementMemo& memo, TElementType kind);

void ReadOpeningBlock(const API_Guid& guid, const API_ElementMemo* memo, const Host::OpeningData& opening,
    TOpeningAttributes& attributes, TParametersStorage& parameters);
void ReadObjectBlock(const API_Guid& guid, const API_ElementMemo* memo, const API_Element& element,
    TObjectAttributes& attributes, TParametersStorage& parameters);
// The memo's library-part parameters, appended in the memo's order.
void ReadLibPartParameters(const API_ElementMemo& memo, TParametersStorage& storage);
void ReadStructureBlock(const API_Element& element, TShellBaseAttributes& attributes);

// The longest prefix of the UTF-8 text within `limit` bytes that ends at a
// character boundary.
std::string Utf8Prefix(const std::string& text, std::size_t limit);
