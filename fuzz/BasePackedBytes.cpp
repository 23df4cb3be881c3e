// Fuzz target: the packed-bytes reader of add-on command entries and the
// formatting of entry names. The reader must stay inside its target, answer 1
// exactly when characters lie beyond those the bytes need, and read back what
// it packed; names must never pass 63 characters.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Wire/EntryNames.h"
#include "Wire/PackedBytes.h"

namespace {

void CheckReader(std::size_t count, const std::string& text)
{
    unsigned char out[32];
    std::memset(out, 0xA5, sizeof out);
    const int answer = KorvexBase::UnpackBytes(text.c_str(), out, count);
    if (answer != (std::strlen(text.c_str()) > KorvexBase::PackedLength(count) ? 1 : 0))
        __builtin_trap();
    for (std::size_t i = count; i < sizeof out; ++i)
        if (out[i] != 0xA5)
            __builtin_trap();
    unsigned char again[32];
    const std::string packed = KorvexBase::PackBytes(out, count);
    if (KorvexBase::UnpackBytes(packed.c_str(), again, count) != 0 || std::memcmp(out, again, count) != 0)
        __builtin_trap();
}

// The formatted name is the whole name ("%s" or "%s_%d") cut to 63 characters.
void CheckName(const std::string& name, int index)
{
    const std::string formatted = KorvexBase::EntryName({name.c_str(), index});
    const std::string plain(name.c_str());
    const std::string whole = index >= 0 ? plain + "_" + std::to_string(index) : plain;
    if (formatted != whole.substr(0, KorvexBase::kEntryNameBytes - 1))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t count = data[0] % 33;
    const int index = static_cast<int8_t>(data[1]) * 1000003;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    CheckReader(count, text);
    CheckName(text, index);
    return 0;
}
