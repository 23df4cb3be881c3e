#pragma once
// The answers of the base add-on's commands besides the host's own error codes,
// which pass through unchanged, and the version every command is served with.
#include "GS/GSTypes.h"

namespace KorvexBase {

constexpr Int32 kCommandVersion = 2;

// A packed text holds characters beyond those the asked bytes need.
constexpr GSErrCode kPackedTextTooLong = 1;
// An entry that must be an integer or a text has another type.
constexpr GSErrCode kWrongEntryType = 2;
// Stored data of a newer data version; for 'KXC3' an entry not named "keepInMemory".
constexpr GSErrCode kNewerDataVersion = 3;
constexpr GSErrCode kNotKeepInMemory = 3;
// A JSON entry whose text is no valid JSON.
constexpr GSErrCode kInvalidJson = 5;
// The result buffer is absent or cannot hold the text and its NUL: nothing was
// written; the caller doubles its buffer and asks again.
constexpr GSErrCode kBufferTooSmall = 0x2AA6CD7B;

} // namespace KorvexBase
