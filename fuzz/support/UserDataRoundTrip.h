#pragma once
// What the user-data fuzz targets ask of every document: its printed text reads
// back into a document that prints the same text; the empty text of an untouched
// document reads as default user data.
#include <string>

#include "UserData/KorvexUserData.h"

inline std::string PrintedUserData(const KorvexUserData& document)
{
    std::string text;
    document.Serialize(text);
    return text;
}

inline bool ReadsBack(const KorvexUserData& document)
{
    const std::string text = PrintedUserData(document);
    KorvexUserData reread;
    if (reread.ReadFromMemory(text.c_str()) != 0)
        return false;
    return text.empty() ? reread.IsDefault() : PrintedUserData(reread) == text;
}
