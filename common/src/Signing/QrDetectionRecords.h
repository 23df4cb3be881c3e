#pragma once
// What the Java signer's "qrdetect" task reports about a PDF: the QR-code images
// it found, each with its page, placement and identifier, and the document's lock
// level, the changes an existing signature still permits.
//
// The readers take the signer's JSON: an absent number reads as 0, an absent flag
// as false, an absent text as empty. A record that is not a JSON object fails with
// std::runtime_error ("Invalid JSON for <record>"); a member of the wrong kind
// fails with jsoncpp's error.
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

struct DLLExport RectangleF {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;

    static RectangleF FromJson(const Json::Value& value);
};

struct DLLExport ImageWrapper {
    std::string ImagePath;
    float ImageWidth = 0;
    float ImageHeight = 0;
    RectangleF Bounds;

    static ImageWrapper FromJson(const Json::Value& value);
};

struct DLLExport ImageDataDump {
    ImageWrapper Image;
    RectangleF QRCodeRectangle;
    int Page = 0;
    float Angle = 0;
    bool IsFullImage = false;
    std::string Identificator;

    static ImageDataDump FromJson(const Json::Value& value);
};

// The signer prints the token beside each level; 0 stands for no marker, another
// token, or a file not analysed.
enum DocLockLevel {
    DocLockUnknown = 0,
    DocLockNone = 1,
    DocLockNoChanges = 2,
    DocLockFormFillOnly = 3,
    DocLockAnnotationsOnly = 4,
};
