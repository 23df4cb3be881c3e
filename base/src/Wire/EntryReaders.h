#pragma once
// Reading the entries of an add-on command's parameter list. Every reader looks
// its entry up by name (EntryKey: "%s", or "%s_%d" with an index); when the
// lookup fails it stores the default and answers 0 if it was given one, else it
// answers the host's error; an entry of another type than the reader's gives
// APIERR_BADPARS; otherwise it stores the value and answers 0.
#include <optional>
#include <string>

#include <json/value.h>

#include "Api/CommandTypes.h"
#include "GS/UniString.h"
#include "Wire/EntryNames.h"

namespace KorvexBase {

GSErrCode CountEntries(GSHandle list, Int32& count);
// The entry of that name, or at that 1-based position; its texts live as long as the list.
GSErrCode LookUpEntry(GSHandle list, const EntryKey& key, Host::CommandParameter& entry);
GSErrCode LookUpEntryAt(GSHandle list, Int32 position, Host::CommandParameter& entry);

GSErrCode ReadInteger(GSHandle list, const EntryKey& key, Int32& value, std::optional<Int32> fallback = std::nullopt);
GSErrCode ReadDouble(GSHandle list, const EntryKey& key, double& value, std::optional<double> fallback = std::nullopt);
// The text decoded as UTF-8.
GSErrCode ReadText(GSHandle list, const EntryKey& key, GS::UniString& value,
    std::optional<GS::UniString> fallback = std::nullopt);
// The text's UTF-8 bytes as they stand.
GSErrCode ReadByteText(GSHandle list, const EntryKey& key, std::string& value,
    std::optional<std::string> fallback = std::nullopt);
// The text parsed as JSON (nesting bounded); no default; kInvalidJson when it is none.
GSErrCode ReadJson(GSHandle list, const EntryKey& key, Json::Value& value);
// Up to `count` packed bytes (PackedBytes.h) from an entry of any type (one that
// is no text holds none): the host's error of the lookup, else UnpackBytes' answer.
GSErrCode ReadPacked(GSHandle list, const EntryKey& key, void* bytes, std::size_t count);

} // namespace KorvexBase
