/*
 * Holds, orders and prints a three-part version number; its date goes through SetAssemblyDate, and
 * both the text and the JSON form leave an empty date out.
 */
#include "Formats/KXVersion.h"

#include <cstring>
#include <tuple>

#include <json/value.h>

KXVersion::KXVersion() : major{0}, minor{0}, build{0}, assemblyDate{}
{
}

KXVersion::KXVersion(int32_t majorNumber, int32_t minorNumber, int32_t buildNumber, const char* date)
    : major{majorNumber}, minor{minorNumber}, build{buildNumber}, assemblyDate{}
{
    SetAssemblyDate(date);
}

bool KXVersion::operator>(const KXVersion& other) const
{
    // Lexicographic: 2.0.0 is greater than 1.9.9, since minor counts only when the majors are
    // equal.
    return std::tie(major, minor, build) > std::tie(other.major, other.minor, other.build);
}

std::string KXVersion::ToString() const
{
    std::string text = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(build);
    if (HasAssemblyDate())
        text.append(" ").append(assemblyDate);
    return text;
}

void KXVersion::ToJson(Json::Value& value) const
{
    value["major"] = major;
    value["minor"] = minor;
    value["build"] = build;
    if (HasAssemblyDate())
        value["assembly_date"] = assemblyDate;
}

void KXVersion::SetAssemblyDate(const char* date)
{
    // Zeroing first keeps the last byte zero, as strncpy writes no terminator after a full 15
    // characters.
    std::memset(assemblyDate, 0, sizeof(assemblyDate));
    if (date != nullptr)
        std::strncpy(assemblyDate, date, kDateCapacity - 1);
}
