/*
 * Moves four numbers between the fields and the child elements of a block; both directions use the
 * same name constants, so what is written is found again. Reading assigns all four fields, so
 * nothing of an earlier block remains.
 */
#include "UserData/TerrainPosition.h"

#include "Formats/KXXMLUtils.h"
#include "UserData/UserDataXml.h"

namespace {

constexpr char kOffsetX[] = "OffsetX";
constexpr char kOffsetY[] = "OffsetY";
constexpr char kOffsetZ[] = "OffsetZ";
constexpr char kRotationZ[] = "RotationZ";

double Read(const TiXmlElement& block, const char* name)
{
    return KXXMLUtils::GetElementDoubleValue(KXXMLUtils::FirstChildElement(&block, name), 0.0);
}

void Write(TiXmlElement& block, const char* name, double value)
{
    // An existing element is reused, so writing twice adds no duplicates, and other children of
    // the block stay.
    KXXMLUtils::SetElementDoubleValue(&UserDataXml::FindOrCreateChild(block, name), value);
}

} // namespace

TerrainPosition::TerrainPosition(const TiXmlElement& block)
{
    FromXml(block);
}

void TerrainPosition::FromXml(const TiXmlElement& block)
{
    offsetX = Read(block, kOffsetX);
    offsetY = Read(block, kOffsetY);
    offsetZ = Read(block, kOffsetZ);
    rotationZ = Read(block, kRotationZ);
}

void TerrainPosition::ToXml(TiXmlElement& block) const
{
    Write(block, kOffsetX, offsetX);
    Write(block, kOffsetY, offsetY);
    Write(block, kOffsetZ, offsetZ);
    Write(block, kRotationZ, rotationZ);
}
