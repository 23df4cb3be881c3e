/*
 * Copies an answer into the caller's block once both size limits are checked, and returns its
 * length as the result code.
 */
#include "Wire/ResultBuffer.h"

#include <cstring>

#include "Api/ErrorCodes.h"
#include "GS/Blocks.h"
#include "Wire/ResultCodes.h"

namespace KorvexBase {

GSErrCode AnswerText(GSPtr buffer, std::string_view text)
{
    if (text.size() > kLongestAnswer)
        return APIERR_MEMFULL;
    // "12345" needs a block of 6 bytes, and an empty text still needs 1.
    if (buffer == nullptr || GS::GetPtrSize(buffer) < text.size() + 1)
        return kBufferTooSmall;
    if (!text.empty())
        std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<GSErrCode>(text.size());
}

} // namespace KorvexBase
