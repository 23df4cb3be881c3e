#pragma once
// Lenient readers of JSON object members with a caller's default, the JSON form of
// 3D points, vectors and path vertices, and parsers of outside JSON text with a
// bounded nesting depth.
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}
struct Point3DKX;
class Path3D;

class DLLExport JsonUtils {
public:
    // Deepest value that Parse accepts by default: the outermost value is at level 1,
    // and every array or object puts its members one level deeper.
    static constexpr int kMaxNestingDepth = 1000;

    // Readers that never throw: a missing member, or one of a kind that cannot be
    // read, gives the default. Numbers given as JSON strings are read (C locale).
    static bool GetMemberBoolValue(const Json::Value& object, const std::string& name, bool defaultValue);
    static int GetMemberIntValue(const Json::Value& object, const std::string& name, int defaultValue);
    static double GetMemberDoubleValue(const Json::Value& object, const std::string& name, double defaultValue);

    // When the member is present, out becomes its value as jsoncpp converts it;
    // otherwise out stays. jsoncpp's conversion errors pass to the caller.
    static void ReadMember(const Json::Value& object, const char* name, int& out);
    static void ReadMember(const Json::Value& object, const char* name, double& out);
    static void ReadMember(const Json::Value& object, const char* name, bool& out);

    // {"x", "y", "z"} and {"dx", "dy", "dz"}; other members of out stay.
    static void DumpPoint3D(const Point3DKX& point, Json::Value& out);
    static void DumpVector3D(const Point3DKX& vector, Json::Value& out);
    // Appends one point object per vertex to the array out.
    static void DumpPath3DVertices(const Path3D& path, Json::Value& out);
    // Missing coordinates read as 0; jsoncpp's conversion errors pass to the caller.
    static Point3DKX ReadPoint3D(const Json::Value& object);
    static Point3DKX ReadVector3D(const Json::Value& object);

    // Parses JSON text from outside. A value deeper than maxDepth levels, like any
    // other malformed text, gives false with a description in errors; never throws.
    static bool Parse(const std::string& text, Json::Value& root, std::string& errors,
        int maxDepth = kMaxNestingDepth);
    // Parse, for text that must be UTF-8 (request bodies of the web API): in member
    // names and strings, each sequence that is not valid UTF-8 (escaped lone
    // surrogates included) becomes U+FFFD, so that the texts can be stored as XML.
    static bool ParseUtf8(const std::string& text, Json::Value& root, std::string& errors);
};
