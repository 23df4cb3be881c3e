#include "Platform/SymbolLookup.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <unordered_map>

namespace Platform {
namespace {

std::string Demangle(const char* name)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (demangled == nullptr)
        return name;
    std::string result(demangled);
    std::free(demangled);
    return result;
}

// Separate debug files are not searched for (the standard search may fetch them
// over the network): the modules' own debug information is used.
int FindLocalDebuginfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**)
{
    return -1;
}

template <typename Function>
bool Bind(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

// The libdw session, bound at run time so that the library runs (with exported
// names only) where elfutils is not installed.
struct SymbolSession::Dwarf {
    void* library = nullptr;
    Dwfl* session = nullptr;
    Dwfl_Callbacks callbacks{};
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_errno) errorNumber = nullptr;
    decltype(&dwfl_report_begin) reportBegin = nullptr;
    decltype(&dwfl_linux_proc_report) procReport = nullptr;
    decltype(&dwfl_report_end) reportEnd = nullptr;
    decltype(&dwfl_addrmodule) addressModule = nullptr;
    decltype(&dwfl_module_addrname) addressName = nullptr;
    decltype(&dwfl_module_getsrc) sourceLine = nullptr;
    decltype(&dwfl_lineinfo) lineInfo = nullptr;
    // The addresses looked up since the modules were last reported, with what was
    // found: libdw searches a module's whole symbol table for every address, and a
    // report of the same fault (an exception thrown at one place again and again)
    // asks for the same frames each time. A new report of the modules forgets
    // them, since an address may then belong to another module.
    std::unordered_map<uintptr_t, SymbolInfo> found;
    static constexpr size_t kMaxFound = 16384;

    ~Dwarf()
    {
        if (session != nullptr)
            end(session);
        if (library != nullptr)
            dlclose(library);
    }

    bool Bound()
    {
        return Bind(library, "dwfl_begin", begin) && Bind(library, "dwfl_end", end)
            && Bind(library, "dwfl_errno", errorNumber) && Bind(library, "dwfl_report_begin", reportBegin)
            && Bind(library, "dwfl_linux_proc_report", procReport) && Bind(library, "dwfl_report_end", reportEnd)
            && Bind(library, "dwfl_addrmodule", addressModule) && Bind(library, "dwfl_module_addrname", addressName)
            && Bind(library, "dwfl_module_getsrc", sourceLine) && Bind(library, "dwfl_lineinfo", lineInfo)
            && Bind(library, "dwfl_linux_proc_find_elf", callbacks.find_elf);
    }

    // Reports the modules of this process; 0 or the library's error number.
    int Report()
    {
        found.clear();
        reportBegin(session);
        int result = procReport(session, getpid());
        if (reportEnd(session, nullptr, nullptr) != 0 && result == 0)
            result = errorNumber();
        return result;
    }

    bool Lookup(uintptr_t address, SymbolInfo& info)
    {
        const auto known = found.find(address);
        if (known != found.end()) {
            info = known->second;
            return true;
        }
        if (!LookupInModules(address, info))
            return false;
        if (found.size() >= kMaxFound)
            found.clear();
        found.emplace(address, info);
        return true;
    }

    bool LookupInModules(uintptr_t address, SymbolInfo& info)
    {
        Dwfl_Module* module = addressModule(session, address);
        if (module == nullptr) {
            // A module loaded after the last report: report again once.
            Dl_info loaded{};
            if (dladdr(reinterpret_cast<void*>(address), &loaded) == 0 || Report() != 0)
                return false;
            module = addressModule(session, address);
            if (module == nullptr)
                return false;
        }
        const char* name = addressName(module, address);
        if (name == nullptr)
            return false;
        info.function = Demangle(name);
        if (Dwfl_Line* line = sourceLine(module, address)) {
            int number = -1;
            if (const char* file = lineInfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
                info.sourceFile = file;
                info.line = number;
            }
        }
        return true;
    }
};

SymbolSession::SymbolSession()
{
    void* library = dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return;
    auto dwarf = std::make_unique<Dwarf>();
    dwarf->library = library;
    if (!dwarf->Bound())
        return;
    dwarf->callbacks.find_debuginfo = FindLocalDebuginfo;
    dwarf->session = dwarf->begin(&dwarf->callbacks);
    if (dwarf->session == nullptr) {
        m_openError = dwarf->errorNumber();
        if (m_openError == 0)
            m_openError = -1;
        return;
    }
    m_openError = dwarf->Report();
    if (m_openError == 0)
        m_dwarf = std::move(dwarf);
}

SymbolSession::~SymbolSession() = default;

bool SymbolSession::LookupReturnAddress(const void* address, SymbolInfo& info)
{
    info = SymbolInfo();
    if (m_openError != 0 || address == nullptr)
        return false;
    auto callSite = reinterpret_cast<uintptr_t>(address) - 1;
    if (m_dwarf)
        return m_dwarf->Lookup(callSite, info);

    Dl_info loaded{};
    if (dladdr(reinterpret_cast<void*>(callSite), &loaded) == 0 || loaded.dli_sname == nullptr)
        return false;
    info.function = Demangle(loaded.dli_sname);
    return true;
}

} // namespace Platform
