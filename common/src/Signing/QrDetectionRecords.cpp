/*
 * Builds the QR detection records from parsed JSON, from the outside in: the image dump reads its
 * nested image and rectangles through RecordMember, which hands each one to the nested type's own
 * FromJson. Each FromJson checks that it has an object before it looks up members, and an error in
 * a nested record passes up through the enclosing reader, so a caller gets a complete record or an
 * exception.
 */
#include "Signing/QrDetectionRecords.h"

#include <json/value.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Formats/JsonUtils.h"

namespace {

void RequireObject(const Json::Value& value, const char* record)
{
    if (!value.isObject())
        throw std::runtime_error(std::string("Invalid JSON for ") + record);
}

float FloatMember(const Json::Value& object, const char* name)
{
    // Read as double first, because converting a double outside the float range straight to float
    // is undefined. 1e39 gives plus infinity, -1e39 minus infinity; a NaN fails the comparison and
    // stays NaN.
    double value = 0;
    JsonUtils::ReadMember(object, name, value);
    // Beyond the float range the number is infinite, as a float reader would have it.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string RecordText(const Json::Value& object, const char* name)
{
    return object.isMember(name) ? object[name].asString() : std::string();
}

// A nested record that is absent reads as its defaults.
template <typename Record>
Record RecordMember(const Json::Value& object, const char* name)
{
    // Only a missing member gets the defaults; one that is present, even as null, goes to
    // FromJson.
    return object.isMember(name) ? Record::FromJson(object[name]) : Record();
}

} // namespace

RectangleF RectangleF::FromJson(const Json::Value& value)
{
    RequireObject(value, "RectangleF");
    RectangleF rectangle;
    rectangle.X = FloatMember(value, "X");
    rectangle.Y = FloatMember(value, "Y");
    rectangle.Width = FloatMember(value, "Width");
    rectangle.Height = FloatMember(value, "Height");
    return rectangle;
}

ImageWrapper ImageWrapper::FromJson(const Json::Value& value)
{
    RequireObject(value, "ImageWrapper");
    ImageWrapper image;
    image.ImagePath = RecordText(value, "ImagePath");
    image.ImageWidth = FloatMember(value, "ImageWidth");
    image.ImageHeight = FloatMember(value, "ImageHeight");
    image.Bounds = RecordMember<RectangleF>(value, "Bounds");
    return image;
}

ImageDataDump ImageDataDump::FromJson(const Json::Value& value)
{
    RequireObject(value, "ImageDataDump");
    ImageDataDump dump;
    dump.Image = RecordMember<ImageWrapper>(value, "Image");
    dump.QRCodeRectangle = RecordMember<RectangleF>(value, "QRCodeRectangle");
    JsonUtils::ReadMember(value, "Page", dump.Page);
    dump.Angle = FloatMember(value, "Angle");
    JsonUtils::ReadMember(value, "IsFullImage", dump.IsFullImage);
    dump.Identificator = RecordText(value, "Identificator");
    return dump;
}
