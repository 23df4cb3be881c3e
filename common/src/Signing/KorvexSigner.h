#pragma once
// The library's exported entry for signing documents with the native signer.
// One Do_Signing call asks the maker's signing-stamps service for the user's
// time-stamp counts and, when it grants one, the account of a time-stamp server,
// then runs the native signer on an extra thread with an encrypted configuration
// carrying that account and the counts, and waits for it. A second signer is never
// started while one runs anywhere on the machine.
//
// The account's password is never logged ("****" stands for it) and travels only
// inside the encrypted configuration file, which is deleted after every run.
#include <string>

#include "Library/DLLExport.h"

namespace Json {
class Value;
}

class DLLExport KorvexSigner {
public:
    KorvexSigner();
    // The text is not used.
    explicit KorvexSigner(const std::string& text);

    // `serviceAddress` is the service's base address, ending with "/". 0 when a
    // signer ran and exited with 0; otherwise -1 (a signer already runs, or it did
    // not start), the signer's exit code, or 1 (the service refused or failed, or
    // the run failed).
    static int Do_Signing(std::string serviceAddress, const std::string& software);
    // Asks the service (up to three attempts) and fills `response`; its "code", 500
    // when every attempt failed or the answer was not a JSON object, 0 after an
    // unexpected failure.
    static int SigningStampsApi(Json::Value& response, std::string address, const std::string& code,
        const std::string& software, int stamps);
    // Runs RunSigner on an extra thread in the user's language and waits for it:
    // its result, or 1 when it failed.
    static int RunSignerAsync(const std::string& serviceAddress, const std::string& tsaUrl,
        const std::string& tsaUser, const std::string& tsaPassword, int remainingStamps, int monthlyLimit,
        const std::wstring& resetDate);
    // -1 when the native signer already runs, else the signer's exit code (-1 when
    // it did not start). Failures of the configuration file, the archive or the
    // digest check throw.
    int RunSigner(const std::string& tsaUrl, const std::string& tsaUser, const std::string& tsaPassword,
        int remainingStamps, int monthlyLimit, const std::wstring& resetDate, const std::wstring& language);

    // Every pause of the client (after a failed attempt, after a run) goes through
    // this function; tests replace it. Null restores the real sleep. Returns the
    // previous one.
    using PauseFunction = void (*)(int milliseconds);
    static PauseFunction SetPauseForTests(PauseFunction pause);
};
