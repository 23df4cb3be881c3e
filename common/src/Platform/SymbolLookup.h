#pragma once
// Symbol lookup for code addresses of this process: function names from the symbol
// tables of the loaded modules (hidden functions included) and source files and
// lines from their debug information, through elfutils' libdw when it is installed
// (loaded at run time); without it, exported names only (dladdr), no lines.
#include <memory>
#include <string>

namespace Platform {

struct SymbolInfo {
    std::string function; // demangled where possible
    std::string sourceFile; // as recorded in the debug information; empty when unknown
    int line = -1;
};

// One session over the modules loaded in this process; modules loaded later are
// picked up on demand. Not thread-safe: callers serialise.
class SymbolSession {
public:
    SymbolSession();
    ~SymbolSession();
    SymbolSession(const SymbolSession&) = delete;
    SymbolSession& operator=(const SymbolSession&) = delete;

    // 0 when the session is open; else the symbol library's error number.
    int OpenError() const { return m_openError; }

    // Looks up a return address (the call instruction just before it is meant).
    // False when no symbol covers it.
    bool LookupReturnAddress(const void* address, SymbolInfo& info);

private:
    struct Dwarf;
    std::unique_ptr<Dwarf> m_dwarf;
    int m_openError = 0;
};

} // namespace Platform
