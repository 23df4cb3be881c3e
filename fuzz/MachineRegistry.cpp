// The machine settings file that the registry stand-in reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/MachineRegistry.h"

// Parses the input as settings text, then queries the uninstall subkeys and their display names in
// both views; the answers are dropped, so only a crash or an escaping exception fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Platform::MachineRegistry registry = Platform::MachineRegistry::Parse(text);
    for (Platform::RegistryView view : {Platform::RegistryView::Bits64, Platform::RegistryView::Bits32}) {
        const auto names = registry.SubkeyNames(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", view);
        if (names) {
            for (const std::wstring& name : *names)
                registry.StringValue(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name, L"DisplayName", view);
        }
        // Runs even when the view gave no names above, so the empty path is looked up too.
        registry.SubkeyNames(L"", view);
    }
    return 0;
}
