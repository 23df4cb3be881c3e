#pragma once
// The result buffer of the commands that answer a text: the caller's pointer
// block (its capacity is the block size the host reports; it may be absent).
// A text of n bytes is answered as the n bytes and a NUL at the start of the
// buffer and the result n, when the buffer holds n + 1 bytes; otherwise nothing
// is written and the result is kBufferTooSmall. Nothing is ever written beyond
// the reported block size.
#include <string_view>

#include "GS/GSTypes.h"

namespace KorvexBase {

// Texts this long or longer are refused with APIERR_MEMFULL: their length could
// not be told apart from kBufferTooSmall, and a caller that doubles its buffer on
// that answer would never stop.
constexpr std::size_t kLongestAnswer = 0x2AA6CD7A;

GSErrCode AnswerText(GSPtr buffer, std::string_view text);

} // namespace KorvexBase
