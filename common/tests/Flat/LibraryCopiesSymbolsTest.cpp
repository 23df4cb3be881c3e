// Both copies of the library can be unloaded: no dynamic symbol they need asks
// the C++ runtime for a thread-exit destructor. A thread-local object with a
// destructor makes the runtime register one for every thread that touches it,
// and such a registration keeps the library mapped after the add-on that loaded
// it is gone (or runs the destructor once its code has been unmapped).
#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The names of the dynamic symbols (defined and needed) of a 64-bit ELF file.
std::set<std::string> DynamicSymbols(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto section = [&bytes, &header](size_t index) {
        Elf64_Shdr read {};
        const size_t at = header.e_shoff + index * sizeof(Elf64_Shdr);
        if (at + sizeof read <= bytes.size())
            std::memcpy(&read, bytes.data() + at, sizeof read);
        return read;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize != sizeof(Elf64_Sym))
            continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (size_t at = symbols.sh_offset; at + sizeof(Elf64_Sym) <= symbols.sh_offset + symbols.sh_size &&
             at + sizeof(Elf64_Sym) <= bytes.size();
             at += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, bytes.data() + at, sizeof symbol);
            const size_t name = strings.sh_offset + symbol.st_name;
            if (symbol.st_name != 0 && name < bytes.size())
                names.insert(std::string(bytes.data() + name, strnlen(bytes.data() + name, bytes.size() - name)));
        }
    }
    return names;
}

TEST(LibraryCopies, NeitherCopyNeedsThreadExitDestructors)
{
    for (const std::string library : {KORVEX_TEST_FLAT_LIBRARY, KORVEX_TEST_BASE_LIBRARY}) {
        const std::set<std::string> symbols = DynamicSymbols(library);
        // A file that could not be read would pass for a clean one.
        ASSERT_TRUE(symbols.count("SetAllocator")) << library;
        for (const char* registration : {"__cxa_thread_atexit", "__cxa_thread_atexit_impl"})
            EXPECT_FALSE(symbols.count(registration)) << library << " needs " << registration;
    }
}

} // namespace
