#pragma once
// A version number: major, minor and build, with an optional assembly date.
// A plain record, copied by value.
#include <cstdint>
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport KXVersion {
public:
    static constexpr size_t kDateCapacity = 16;

    KXVersion();
    // The date is cut to kDateCapacity - 1 characters; null counts as empty.
    KXVersion(int32_t majorNumber, int32_t minorNumber, int32_t buildNumber, const char* date);

    // Compares major, then minor, then build; the date takes no part.
    bool operator>(const KXVersion& other) const;
    // "major.minor.build", and " date" when there is a date.
    std::string ToString() const;
    // Sets "major", "minor", "build" and, when there is a date, "assembly_date".
    void ToJson(Json::Value& value) const;

    void SetAssemblyDate(const char* date);
    bool HasAssemblyDate() const { return assemblyDate[0] != '\0'; }

    int32_t major;
    int32_t minor;
    int32_t build;
    char assemblyDate[kDateCapacity]; // zero-terminated; empty means no date
};
