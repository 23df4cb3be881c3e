#pragma once
// A part of an element record that writes itself into a JSON object. Parts are
// never deleted through this interface.
namespace Json {
class Value;
}

class IJsonSerializable {
public:
    // Writes the part's members into out, creating them.
    virtual void ToJson(Json::Value& out) const = 0;

protected:
    ~IJsonSerializable() = default;
};
