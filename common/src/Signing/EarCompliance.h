#pragma once
// Whether the certificate behind a signature looks like an EAR, the electronic
// authorisation stamp of the Czech chambers of architects (ČKA) and of
// authorised engineers and technicians (ČKAIT), judged from plain texts of the
// certificate's subject in a signer's "SignatureResult:" JSON; and the Czech
// warning shown when a valid signature fails the rules. The certificate is not
// checked against the chambers.
//
// Texts are compared on UTF-8 bytes lowered in ASCII only, whatever the process
// locale, with the accented letters dropped (NormalizeAsciiLower).
#include <string>
#include <vector>

namespace Json {
class Value;
}

struct EarComplianceResult {
    enum Status { EStrongMatch = 0, EWeakMatch = 1, ENotCompliant = 2, EPartialMatch = 3 };

    int status = ENotCompliant;
    std::string statusText;
    bool signatureValid = false;
    bool isQualifiedSignature = false;
    bool hasQualifiedTimestamp = false;
    // An organisational unit names the electronic authorisation stamp.
    bool hasEarMarker = false;
    // The organisation is the chamber of architects / of engineers and technicians.
    bool isCka = false;
    bool isCkait = false;
    bool hasMemberNumber = false;
    bool hasFieldOfActivity = false;
    // The subject's "O", "serialNumber", "title" and "OU" as given.
    std::string organisation;
    std::string serialNumber;
    std::string title;
    std::vector<std::string> organisationalUnits;
};

// Rates the signature described by the object. A member of the wrong type (an
// "O" given as a number) throws the JSON library's logic error.
EarComplianceResult EvaluateEarCompliance(const Json::Value& signatureResult);

// The warning for a valid signature rated 2 or 3; the file name is not used.
std::wstring BuildEarWarningText(const EarComplianceResult& result, const std::wstring& fileName);

// ASCII letters lowered; every byte from 195 up is dropped together with the
// byte after it (a lead byte at the very end stays).
std::string NormalizeAsciiLower(const std::string& text);
// 3 to 8 decimal digits and nothing else.
bool IsMemberNumber(const std::string& text);
// A normalised text that names a field of activity of the chambers.
bool HasFieldOfActivity(const std::string& normalizedText);
