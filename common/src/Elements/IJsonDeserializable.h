#pragma once
// A part of an element record that reads itself from a posted JSON object. Parts
// are never deleted through this interface.
namespace Json {
class Value;
}

class IJsonDeserializable {
public:
    // Reads the members it knows; an absent member leaves its field as it was.
    virtual void FromJson(const Json::Value& in) = 0;

protected:
    ~IJsonDeserializable() = default;
};
