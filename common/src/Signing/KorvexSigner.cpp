/*
 * Turns one answer of the signing-stamps service into at most one run of the native signer.
 * Do_Signing branches on the code that SigningStampsApi returns: 200 leads through SignWithAccount
 * and 400 through SignWithCounts, and both end in RunSignerAsync, which blocks until RunSigner is
 * done on a second thread. Other codes start nothing. The account and the counts pass down as
 * plain arguments, so the one changeable state shared between calls is the pause function. A run
 * that fails with an exception ends as the result 1.
 */
#include "Signing/KorvexSigner.h"

#include <json/value.h>

#include <atomic>
#include <exception>
#include <future>
#include <initializer_list>

#include "Addon/AddonWaits.h"
#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Diagnostics/CrashGuard.h"
#include "Diagnostics/exceptions.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "MTUtils/StopRequest.h"
#include "Network/HTTPConnector.h"
#include "Network/URI.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerSettings.h"

namespace {

const char* const DoSigningName = "KorvexSigner::Do_Signing";
const char* const StampsName = "KorvexSigner::SigningStampsApi";
const char* const AsyncName = "KorvexSigner::RunSignerAsync";
const char* const RunName = "KorvexSigner::RunSigner";

const char* const ServiceCountry = "CZ";
const char* const UnexpectedResponse = "Unexpected server response";
// These are values of the "code" member inside the JSON answer. 400 is no failure here: it still
// leads to a signer run, only without a time-stamp account.
constexpr int GrantedCode = 200;
constexpr int CountsOnlyCode = 400;
constexpr int FailedCode = 500;
// Returned when the answer leads to no run and when a run throws. A signer that itself exits with
// 1 gives the same number, so a caller cannot tell these cases apart.
constexpr int NotSigned = 1;
constexpr int MaxAttempts = 3;
constexpr int RetryPauseMs = 1000;
constexpr int AfterRunPauseMs = 5000;
constexpr size_t LoggedBodyCharacters = 30;

// Atomic because a pause may be due on one thread while another replaces the function. Null stands
// for the real sleep.
std::atomic<KorvexSigner::PauseFunction> g_pause{nullptr};

void Pause(int milliseconds)
{
    // Read once into a local: with a second read, the function could turn null between the check
    // and the call.
    const KorvexSigner::PauseFunction pause = g_pause.load();
    if (pause != nullptr)
        pause(milliseconds);
    else
        CUtils::SleepMs(milliseconds);
}

// The first characters of UTF-8 text, never cutting one apart.
std::string FirstCharacters(const std::string& text, size_t count)
{
    size_t end = 0;
    size_t seen = 0;
    for (; end < text.size(); ++end) {
        const bool startsCharacter = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        // Continuation bytes have the form 10xxxxxx and are not counted, so the loop stops only at
        // the first byte of a character. With count 1 and the bytes C3 A9 61, C3 is counted, A9 is
        // passed over and 61 stops the loop at 2, which keeps the two-byte character whole.
        if (startsCharacter && seen++ == count)
            break;
    }
    return text.substr(0, end);
}

// One request to the service, whole within the bound of a query however slowly
// the service answers; the answer in `response`.
void FetchResponse(const std::string& address, Json::Value& response)
{
    // A KXException from the transfer is left to the retry loop of SigningStampsApi. An answer
    // that arrives but cannot be used does not throw, so it is final and is not asked for again.
    HTTPConnector connector(URI(address), nullptr);
    connector.SetTransferTimeoutMs(AddonWaits::Current().serviceQuery);
    const std::string& body = connector.GetReceivedBody();
    KX_LOG_AS(false, StampsName, "Received response - first 30 chars: {0}", FirstCharacters(body, LoggedBodyCharacters));
    std::string errors;
    if (!JsonUtils::Parse(body, response, errors) || !response.isObject()) {
        // Starts from a fresh object: the parse may have left an array or a plain value, and
        // setting a member by name on one of those throws.
        response = Json::Value(Json::objectValue);
        response["error"] = UnexpectedResponse;
        response["code"] = FailedCode;
        KX_LOG_AS(false, StampsName, "Error parsing response: Unexpected server response");
    }
    // A missing code would otherwise read as null and convert to 0, the value SigningStampsApi
    // returns after an unexpected failure.
    if (!response.isMember("code"))
        response["code"] = FailedCode;
}

// Tests presence only: a member that is there but null passes. A null `object` has no members and
// gives false, while a text, number or array makes jsoncpp throw a LogicError, which Do_Signing
// catches.
bool HasMembers(const Json::Value& object, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (!object.isMember(name))
            return false;
    }
    return true;
}

struct StampCounts {
    int available = 0;
    int monthLimit = 0;
    std::wstring resetDate;
};

// The callers check the members first, because jsoncpp reads a missing one as null and that would
// pass silently as 0 or an empty text. Only "month" may be absent and then counts as 0. A value
// that does not convert throws, and the run is given up in Do_Signing.
StampCounts ReadCounts(const Json::Value& response)
{
    StampCounts counts;
    counts.available = response["available_stamps"].asInt();
    counts.resetDate = CUtils::StringUTF8ToWstring(response["limit_reset_date"].asString());
    counts.monthLimit = response["limit"].get("month", 0).asInt();
    KX_LOG_AS(false, DoSigningName, "Service details - AvailableStamps: {0}, MonthLimit: {1}", counts.available,
        counts.monthLimit);
    KX_LOG_AS(false, DoSigningName, "Service details - LimitResetDate: {0}", counts.resetDate);
    return counts;
}

// For code 400: the signer runs with empty texts for the time-stamp server, user and password, so
// just the counts and the reset date reach it.
int SignWithCounts(const std::string& serviceAddress, const Json::Value& response)
{
    if (!HasMembers(response, {"available_stamps", "limit_reset_date", "limit"})) {
        KX_LOG_AS(false, DoSigningName, "Error code: {0} - Missing expected fields in the response for code 400",
            CountsOnlyCode);
        return NotSigned;
    }
    const StampCounts counts = ReadCounts(response);
    return KorvexSigner::RunSignerAsync(serviceAddress, "", "", "", counts.available, counts.monthLimit,
        counts.resetDate);
}

int SignWithAccount(const std::string& serviceAddress, const Json::Value& response)
{
    if (!HasMembers(response, {"available_stamps", "limit_reset_date", "limit", "timestamp_server"})) {
        KX_LOG_AS(false, DoSigningName, "Error code: {0} - Missing expected fields in the response for code 200",
            GrantedCode);
        return NotSigned;
    }
    const Json::Value& server = response["timestamp_server"];
    // A second check, since the first one only proves that "timestamp_server" exists, not what is
    // in it.
    if (!HasMembers(server, {"username", "password", "url"})) {
        KX_LOG_AS(false, DoSigningName, "Error code: {0} - Missing timestamp server fields in the response",
            GrantedCode);
        return NotSigned;
    }
    const StampCounts counts = ReadCounts(response);
    const std::string user = server["username"].asString();
    const std::string password = server["password"].asString();
    const std::string url = server["url"].asString();
    KX_LOG_AS(false, DoSigningName, "Timestamp server details - Username: {0}, Password: ****, URL: {1}", user, url);
    return KorvexSigner::RunSignerAsync(serviceAddress, url, user, password, counts.available, counts.monthLimit,
        counts.resetDate);
}

// Deletes the configuration file when the run ends, however it ends.
class ConfigFileRemoval {
public:
    explicit ConfigFileRemoval(const std::wstring& path) : m_path(path) {}
    ~ConfigFileRemoval()
    {
        CUtils::DeleteFileKX(m_path);
        KX_LOG_AS(false, RunName, "Temp file deleted: {0}", m_path);
    }
    // A copy would delete the file when it goes out of scope, possibly while the signer still
    // needs it.
    ConfigFileRemoval(const ConfigFileRemoval&) = delete;
    ConfigFileRemoval& operator=(const ConfigFileRemoval&) = delete;

private:
    std::wstring m_path;
};

} // namespace

KorvexSigner::KorvexSigner() = default;

KorvexSigner::KorvexSigner(const std::string& /*text*/)
{
}

KorvexSigner::PauseFunction KorvexSigner::SetPauseForTests(PauseFunction pause)
{
    // The exchange stores the new function and hands back the old one in one step, so a test can
    // restore exactly what it replaced.
    return g_pause.exchange(pause);
}

int KorvexSigner::Do_Signing(std::string serviceAddress, const std::string& software)
{
    KX_LOG_AS(false, DoSigningName, "Entering Do_Signing");
    // The handlers below turn an exception from the query, the JSON access or the run into the
    // result 1. The two JSON types derive from std::exception and so must be caught before it.
    try {
        Json::Value response;
        const int code = SigningStampsApi(response, serviceAddress, ServiceCountry, software, 0);
        KX_LOG_AS(false, DoSigningName, "SigningStampsApi response code: {0}", code);
        if (code == CountsOnlyCode)
            return SignWithCounts(serviceAddress, response);
        if (code == GrantedCode)
            return SignWithAccount(serviceAddress, response);
        KX_LOG_AS(false, DoSigningName, "Error in Do_Signing - will log the error code");
        // After three failed attempts SigningStampsApi has set just the code, so this logs
        // "Unknown error". An answer that did not parse brings its own error text.
        const std::string error = response.isMember("error") ? response["error"].asString() : "Unknown error";
        KX_LOG_AS(false, DoSigningName, "Error code: {0} - Error acquiring user PRO info: {1}", code, error);
        KX_LOG_AS(false, DoSigningName, "Exiting Do_Signing");
    } catch (const Json::LogicError& error) {
        KX_LOG_AS(false, DoSigningName, "JSON Logic Error: {0}", error.what());
    } catch (const Json::RuntimeError& error) {
        KX_LOG_AS(false, DoSigningName, "JSON Runtime Error: {0}", error.what());
    } catch (const std::exception& error) {
        KX_LOG_AS(false, DoSigningName, "General Exception: {0}", error.what());
    } catch (...) {
        KX_LOG_AS(false, DoSigningName, "Unknown Exception occurred!");
    }
    return NotSigned;
}

int KorvexSigner::SigningStampsApi(Json::Value& response, std::string address, const std::string& code,
    const std::string& software, int stamps)
{
    KX_LOG_AS(false, StampsName, "Entering SigningStampsApi");
    // Clears what the caller passed in, so that members of an earlier answer cannot be taken for
    // this one's.
    response = Json::Value();
    // The software name is encoded: a blank or "&" in it would break or extend the query.
    address += "tools/use-signing-stamps?code=" + code + "&stamps=" + std::to_string(stamps)
        + "&software=" + URI::UrlEncode(software, false);
    KX_LOG_AS(false, StampsName, "Constructed URL: {0}", address);
    // Only a KXException leads to another attempt. A fetch that returns ends the loop, even when
    // the code it brought reports a failure.
    for (int attempt = 1; attempt <= MaxAttempts; ++attempt) {
        try {
            FetchResponse(address, response);
            break;
        } catch (const KXException& error) {
            KX_LOG_AS(false, StampsName, "Exception caught: {0}", error.what());
            if (attempt < MaxAttempts) {
                KX_LOG_AS(false, StampsName, "Retrying... Attempt: {0}", attempt + 1);
            } else {
                response["code"] = FailedCode;
                KX_LOG_AS(false, StampsName, "Max retries reached, aborting.");
            }
            // Runs after the last attempt too: three failures cost 3 x 1000 ms of pauses on top of
            // the transfers.
            Pause(RetryPauseMs);
        } catch (...) {
            KX_LOG_AS(false, StampsName, "Unknown Exception occurred! Aborting.");
            // 0 matches neither 200 nor 400, so Do_Signing starts no signer.
            return 0;
        }
    }
    // Outside the try block: a code that is not convertible to a number throws to the caller
    // instead of being retried.
    const int result = response["code"].asInt();
    KX_LOG_AS(false, StampsName, "Exiting SigningStampsApi with code: {0}", result);
    return result;
}

int KorvexSigner::RunSignerAsync(const std::string& /*serviceAddress*/, const std::string& tsaUrl,
    const std::string& tsaUser, const std::string& tsaPassword, int remainingStamps, int monthlyLimit,
    const std::wstring& resetDate)
{
    KX_LOG_AS(false, AsyncName, "Starting RunSignerAsync");
    // The caller waits for the task: the caller's stop is the task's, so that it
    // ends the signer run as it would end the caller's own waits.
    MTUtils::StopRequest* const callerStop = MTUtils::StopRequest::OfCurrentThread();
    // The task's thread runs its body under the crash guard, as every thread of the library does.
    std::future<int> task = std::async(std::launch::async, [=] {
        // The capture copies the texts, but `callerStop` is a bare pointer. It may be used here
        // because the calling thread stays in this function, blocked in task.get(), until the task
        // is over.
        const MTUtils::StopRequest::Scope stop(callerStop);
        // Stays 1 until RunSigner has returned, so a body that ends early never reports success.
        int result = NotSigned;
        RunCrashGuarded([&] {
            try {
                const std::wstring language =
                    CUtils::StringUTF8ToWstring(LocalizationManager::GetLang(nullptr).full_code);
                KorvexSigner signer;
                result = signer.RunSigner(tsaUrl, tsaUser, tsaPassword, remainingStamps, monthlyLimit, resetDate,
                    language);
                KX_LOG_AS(false, AsyncName, "Async operation completed. Updated available stamps: {0}",
                    remainingStamps);
            } catch (const std::exception& error) {
                KX_LOG_AS(false, AsyncName, "Async operation failed: {0}", error.what());
                // Thrown on to the guard after logging; swallowing it here would hide the failure
                // from the guard.
                throw;
            }
        });
        return result;
    });
    int outcome = NotSigned;
    try {
        // Waits for the thread and rethrows an exception that left the task. One that is not a
        // std::exception passes this handler and ends in Do_Signing.
        outcome = task.get();
    } catch (const std::exception& error) {
        KX_LOG_AS(false, AsyncName, "Error occurred in async signer task: {0}", error.what());
    }
    // Reached after a failed run and after -1 as well, so the caller waits these five seconds
    // whenever a run was tried.
    Pause(AfterRunPauseMs);
    return outcome;
}

int KorvexSigner::RunSigner(const std::string& tsaUrl, const std::string& tsaUser, const std::string& tsaPassword,
    int remainingStamps, int monthlyLimit, const std::wstring& resetDate, const std::wstring& language)
{
    long long processId = 0;
    // Checked before the configuration is written, so that a refused run leaves no file behind.
    if (CUtils::IsProcessRunning(JavaSignerHelper::NativeSignerName, true, processId)) {
        CUtils::BringProcessToForeground(processId);
        KX_LOG_AS(false, RunName, "kxsigner_win.exe is already running. Aborting RunSigner.");
        return -1;
    }
    JavaSignerHelper helper;
    const std::wstring configPath = helper.CreateAndEncryptConfig(tsaUrl, tsaUser, tsaPassword, remainingStamps,
        SignerSettings::Read().sharedSecret);
    // Stands directly after the file's creation: a throw from any later step, like the normal
    // return, then deletes the file. It must outlive DecompressAndRun, since the signer is given
    // this path.
    ConfigFileRemoval removal(configPath);
    KX_LOG_AS(false, RunName, "Config encrypted and written to tempfile: {0}", configPath);
    // The text holds the password: only its length is logged.
    const size_t decryptedLength = helper.DecryptFileToString(configPath).size();
    KX_LOG_AS(false, RunName, "Config file decrypted. Length of decrypted JSON: {0}", decryptedLength);

    // Only the configuration path, the language and the quota values are set. The time-stamp
    // account is left out on purpose of these options, as it is already inside the file behind
    // `config`.
    NativeSignerParameters parameters;
    parameters.config = configPath;
    parameters.language = language;
    parameters.remainingTimeStamps = remainingStamps;
    parameters.monthlyLimit = monthlyLimit;
    parameters.resetDate = resetDate;
    SignerDummyProgressListener listener;
    const int result = helper.DecompressAndRun(parameters, &listener);
    KX_LOG_AS(false, RunName, "DecompressAndRun completed with result: {0}", result);
    return result;
}
