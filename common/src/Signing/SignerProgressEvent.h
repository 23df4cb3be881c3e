#pragma once
// The progress of a signer run as its listener hears it: a file started (50),
// telemetry (90), a result line (0 signed, 1 already signed, 5 output not
// writable, 6 copy failed, 7 signing failed, 8 no certificate chosen), an EAR
// warning for a valid signature (100), and a failed Java signer (-13).
#include <string>
#include <vector>

struct SignerProgressEvent {
    enum Code {
        ESigned = 0,
        EAlreadySigned = 1,
        EOutputAccessDenied = 5,
        ECopyFailed = 6,
        ESigningError = 7,
        ECertificateNotSelected = 8,
        EJavaSignerFailed = -13,
        EFileStarted = 50,
        ETelemetry = 90,
        EEarWarning = 100,
    };

    int code = 0;
    std::wstring message;
    std::wstring fileName;
    // Two further texts, kept empty by every sender.
    std::wstring extra1;
    std::wstring extra2;
};

class ISignerProgressListener {
public:
    virtual ~ISignerProgressListener() = default;
    virtual void OnSignerProgressEvent(const SignerProgressEvent& event) = 0;
};

// Keeps a copy of every event and does nothing else.
class SignerDummyProgressListener : public ISignerProgressListener {
public:
    void OnSignerProgressEvent(const SignerProgressEvent& event) override { m_events.push_back(event); }

private:
    std::vector<SignerProgressEvent> m_events;
};
