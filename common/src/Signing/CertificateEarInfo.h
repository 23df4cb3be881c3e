#pragma once
// How a signing certificate rates by the EAR rules: whether its subject and
// issuer names look like an EAR, the electronic authorisation stamp of the Czech
// chamber of architects or of the chamber of authorised engineers and
// technicians, and the Czech text that names what is missing.
#include <string>
#include <vector>

struct CertificateEarInfo {
    enum Status {
        EEvaluationFailed = 0,
        ENotEar = 1,    // not an EAR certificate, or the certificate cannot sign
        EIncomplete = 2, // an EAR certificate with missing parts
        ECompatible = 3,
    };
    enum Chamber { ENoChamber = 0, EArchitects = 1, EEngineers = 2 };

    int status = EEvaluationFailed;
    int chamber = ENoChamber;
    // An organisational unit names the electronic authorisation stamp.
    bool hasEarMarker = false;
    bool hasMemberNumber = false;
    bool hasFieldOfActivity = false;
    // The issuer is a qualified certification authority.
    bool isQualifiedCa = false;
    bool hasPersonName = false;
    std::wstring memberNumber;
    std::vector<std::wstring> activityCodes;
    // The names of the missing parts; a failed chain check adds its reason.
    std::vector<std::wstring> missing;
    // "EAR kompatibilní", or "Chybí: " and the missing parts, or empty.
    std::wstring text;
};
