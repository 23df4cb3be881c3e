#include "Formats/PCUIDGenerator.h"

#include <memory>
#include <mutex>
#include <optional>

#include "Config/Config.h"
#include "Config/ConfigImpl.h"
#include "Crypto/KXCrypt.h"
#include "MTUtils/Thread.h"
#include "Platform/MachineFacts.h"
#include "Platform/MachineRegistry.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"

namespace {

// Serialises the identifier's computation: a second caller waits and gets the cache.
std::mutex g_uidMutex;
std::string g_uidCache;

// Guards the worker, its result and the identifier of secrets.
std::mutex g_stateMutex;
// The worker is joined, never left to end by itself: its thread runs library
// code to its very end, which must not outlive the library.
std::unique_ptr<MTUtils::Thread> g_worker;
bool g_workerRunning = false;
std::string g_workerResult;
bool g_workerResultComplete = false;
std::string g_secretUid;

constexpr int WaitStepMs = 10;
constexpr int WaitSteps = 100;

std::wstring ProductId()
{
    const Platform::MachineRegistry registry = Platform::MachineRegistry::Load();
    for (const wchar_t* key :
        {L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"}) {
        if (std::optional<std::wstring> value = registry.StringValue(key, L"ProductId", Platform::RegistryView::Bits64))
            return value->substr(0, value->find(L'\0'));
    }
    return {};
}

void AppendLabelled(std::wstring& text, const wchar_t* label, const std::optional<std::wstring>& value)
{
    if (value)
        text += label + *value;
}

void AppendFacts(std::wstring& text, const Platform::MachineFactsReport& report)
{
    for (const std::wstring& name : report.operatingSystems)
        text += name;
    for (const Platform::BaseBoardFacts& board : report.baseBoards) {
        AppendLabelled(text, L"MB_SerNum:", board.serialNumber);
        AppendLabelled(text, L"MB_Other:", board.otherIdentifyingInfo);
        AppendLabelled(text, L"MB_PartNum:", board.partNumber);
    }
    for (const Platform::LogicalDiskFacts& disk : report.disks) {
        if (disk.mediaType != Platform::FixedHardDiskMedia || disk.driveType != Platform::LocalDiskDrive)
            continue;
        AppendLabelled(text, L"VolumeSerialNumber:", disk.volumeSerialNumber);
        AppendLabelled(text, L"SystemName:", disk.systemName);
        break;
    }
}

// Each UTF-16 unit becomes its low byte; no code page is involved.
std::string Narrow(const std::wstring& text)
{
    const std::u16string units = CUtils::ToUtf16(text);
    std::string narrow;
    narrow.reserve(units.size());
    for (char16_t unit : units)
        narrow += static_cast<char>(unit & 0xFF);
    return narrow;
}

std::string SecretSuffix()
{
    Config config;
    const std::wstring configured = config->GetProperty(std::string(PCUIDGenerator::SecretSuffixKey));
    return configured.empty() ? PCUIDGenerator::DefaultSecretSuffix : CUtils::WstringToStringUTF8(configured);
}

} // namespace

std::wstring PCUIDGenerator::GetUserAndProductID()
{
    return L"User:" + Platform::CurrentMachineFacts()->UserName() + L"ProductID:" + ProductId();
}

std::string PCUIDGenerator::ComputeUID(bool& complete)
{
    std::lock_guard<std::mutex> lock(g_uidMutex);
    complete = !g_uidCache.empty();
    if (complete)
        return g_uidCache;
    std::wstring text = GetUserAndProductID();
    const std::optional<Platform::MachineFactsReport> report = Platform::CurrentMachineFacts()->Query();
    if (!report)
        return Narrow(text);
    AppendFacts(text, *report);
    g_uidCache = Narrow(text);
    complete = true;
    return g_uidCache;
}

std::string PCUIDGenerator::GetUID()
{
    bool complete = false;
    return ComputeUID(complete);
}

void PCUIDGenerator::RunWorker(void*)
{
    bool complete = false;
    const std::string uid = ComputeUID(complete);
    std::lock_guard<std::mutex> lock(g_stateMutex);
    g_workerResult = uid;
    g_workerResultComplete = complete;
    g_workerRunning = false;
}

void PCUIDGenerator::JoinWorker()
{
    std::unique_ptr<MTUtils::Thread> worker;
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        worker = std::move(g_worker);
    }
    worker.reset();
}

std::string PCUIDGenerator::WaitForUID(bool& complete)
{
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        // A result without the machine's facts is asked for again, and not handed out
        // meanwhile.
        if ((g_workerResult.empty() || !g_workerResultComplete) && !g_workerRunning) {
            g_workerResult.clear();
            // The one before has stored its result: it is past its last step.
            g_worker.reset();
            try {
                g_worker = std::make_unique<MTUtils::Thread>(RunWorker, nullptr, true);
                g_workerRunning = true;
            } catch (const KXException&) {
                g_worker.reset();
            }
        }
    }
    for (int step = 0; step < WaitSteps; ++step) {
        CUtils::SleepMs(WaitStepMs);
        std::lock_guard<std::mutex> lock(g_stateMutex);
        if (!g_workerResult.empty()) {
            complete = g_workerResultComplete;
            return g_workerResult;
        }
    }
    complete = false;
    return {};
}

std::wstring PCUIDGenerator::GetPluginName(const std::wstring& pluginPath)
{
    const size_t separator = pluginPath.rfind(L'\\');
    std::wstring name = separator == std::wstring::npos ? pluginPath : pluginPath.substr(separator + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.erase(dot);
    const std::wstring marker = L"Plugin_";
    const size_t found = name.find(marker);
    if (found != std::wstring::npos)
        name.erase(0, found + marker.size());
    return name;
}

std::string PCUIDGenerator::GetSecretForPlugin(const std::wstring& pluginPath)
{
    std::string uid;
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        uid = g_secretUid;
    }
    if (uid.empty()) {
        bool complete = false;
        uid = WaitForUID(complete);
        // A secret is never built on an empty identifier: when the worker was not
        // done in time, this call computes (or waits for) the identifier itself.
        if (uid.empty())
            uid = ComputeUID(complete);
        // Only an identifier that holds the machine's facts is kept for later secrets.
        if (complete) {
            std::lock_guard<std::mutex> lock(g_stateMutex);
            if (g_secretUid.empty())
                g_secretUid = uid;
            uid = g_secretUid;
        }
    }
    const std::string joined = CUtils::WstringToStringUTF8(GetPluginName(pluginPath)) + uid + SecretSuffix();
    return CUtils::ToLowerCase(CUtils::StringToHex(KXCrypt::SHA512(joined)));
}

void PCUIDGenerator::ForgetForTests()
{
    JoinWorker();
    {
        std::lock_guard<std::mutex> lock(g_stateMutex);
        g_workerResult.clear();
        g_workerResultComplete = false;
        g_secretUid.clear();
    }
    std::lock_guard<std::mutex> lock(g_uidMutex);
    g_uidCache.clear();
}
