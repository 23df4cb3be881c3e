#pragma once
// The host's quantities of an element copied into its record: first the
// composite layers in the host's order, then the kind's own values. Net values
// that are not positive fall back to the host's second computation; a flipped
// wall has its inside and outside surfaces exchanged.
#include "Handlers/ElementQuantityData.h"

struct API_Element;
class TBeamQuantitiesHolder;
class TColumnQuantitiesHolder;
class TCompositeQuantities;
class TDoorQuantitiesHolder;
class THorizontalStructureQuantitiesHolder;
class TObjectQuantitiesHolder;
class TSkylightQuantitiesHolder;
class TWallQuantitiesHolder;
class TZoneQuantitiesHolder;

void AddCompositeLayers(const ElementHandler::TQuantityData& data, TCompositeQuantities& holder);

void ReadWallQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TWallQuantitiesHolder& holder);
// A slab's "area" is its gross volume by its thickness, 0 for a thickness of 0
// or less.
void ReadSlabQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    THorizontalStructureQuantitiesHolder& holder);
// Roofs and shells, which differ in the host values of "area" and the gross
// exterior surface.
void ReadPlateQuantities(const ElementHandler::TQuantityData& data, const API_Element& element, bool shell,
    THorizontalStructureQuantitiesHolder& holder);
void ReadColumnQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TColumnQuantitiesHolder& holder);
void ReadBeamQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TBeamQuantitiesHolder& holder);
void ReadDoorWindowQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TDoorQuantitiesHolder& holder);
void ReadSkylightQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TSkylightQuantitiesHolder& holder);
// Objects and lamps.
void ReadObjectQuantities(const ElementHandler::TQuantityData& data, const API_Element& element,
    TObjectQuantitiesHolder& holder);
void ReadZoneQuantities(const ElementHandler::TQuantityData& data, TZoneQuantitiesHolder& holder);
