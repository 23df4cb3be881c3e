#pragma once
// One record type for a request to the Java signer and for each document of it:
// the request carries the certificate, the time-stamp account and the texts of
// the signature; a document carries its file and the signature's placement. All
// texts are UTF-8.
#include <string>

struct KXConfigPdfParameters {
    std::string input;
    std::string output;
    // The run's own folder; set by the library.
    std::string tempdir;
    int page = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int angle = 0;
    // The QR image the placement was taken from.
    std::string imageId;
    std::string thumbprint;
    std::string tsa;
    std::string tsaUser;
    std::string tsaPass;
    std::string reason;
    std::string location;
    std::string contact;
    std::string image;
    bool toIncludeSignature = false;
    // Travels with the record; nothing reads it, and the task file leaves it out.
    bool extraFlag = false;
};
