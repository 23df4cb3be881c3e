#pragma once
// A part of an element record that both writes and reads its JSON form.
#include "Elements/IJsonDeserializable.h"
#include "Elements/IJsonSerializable.h"

class IJsonDeSerializable : public IJsonSerializable, public IJsonDeserializable {
protected:
    ~IJsonDeSerializable() = default;
};
