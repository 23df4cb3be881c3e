#pragma once
// What the user-data fuzz targets ask of every document: its printed text reads
// back into a document that prints the same text; the empty text of an untouched
// document reads as default user data; its JSON form reads back too.
#include <cstdlib>
#include <exception>
#include <string>

#include <json/value.h>

#include "UserData/IFCUserDataException.h"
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

// The JSON form of a document read back into a document: the JSON library's errors
// for members of the wrong type are expected, and the IFC model refuses data it
// cannot read with its own exception. False when the document read from the JSON
// form does not read back as printed; `checked` false skips that reading (the
// forms are still made).
inline bool JsonFormReadsBack(KorvexUserData& document, bool checked)
{
    try {
        Json::Value json;
        document.ToJson(json);
        KorvexUserData fromJson;
        try {
            fromJson.SetFromJson(json);
        } catch (const std::exception&) {
        }
        return !checked || ReadsBack(fromJson);
    } catch (const IFCUserDataException&) {
        return true;
    }
}

// A finding (the process ends) when `checked` and the document, or the document
// read from its JSON form, does not read back.
inline void RequireReadsBack(const KorvexUserData& document, bool checked)
{
    if (checked && !ReadsBack(document))
        std::abort();
}

inline void RequireJsonFormReadsBack(KorvexUserData& document, bool checked)
{
    if (!JsonFormReadsBack(document, checked))
        std::abort();
}
