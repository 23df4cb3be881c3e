#pragma once
// The base point of a terrain mesh, kept in the "TerrainPosition" block of the
// mesh's user data: "OffsetX", "OffsetY", "OffsetZ" and "RotationZ", each a child
// element with the number as text (15 significant digits).
#include <tinyxml.h>

#include "Library/DLLExport.h"

class DLLExport TerrainPosition {
public:
    explicit TerrainPosition(const TiXmlElement& block);

    // Missing or unreadable numbers read as 0.
    void FromXml(const TiXmlElement& block);
    // Finds or appends the four elements and writes the numbers.
    void ToXml(TiXmlElement& block) const;

    double offsetX = 0.0;
    double offsetY = 0.0;
    double offsetZ = 0.0;
    double rotationZ = 0.0;
};
