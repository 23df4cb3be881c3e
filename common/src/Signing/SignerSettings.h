#pragma once
// The settings that tie the library to the maker's signer tools and to the build
// that encrypts the signer archive. The defaults are the values the library is
// built with; a deployment whose tools or archive use other values sets them in
// the configuration. None of these values is ever logged.
//
//   signer_pepper           text mixed into the key of every settings file (only
//                           the low byte of each character counts)
//   signer_shared_secret    text the native signer expects in its configuration
//   signer_archive_key      AES-128 key of the signer archive, 32 hex digits
//   native_signer_sha256    SHA-256 of the unpacked native signer, 64 hex digits;
//                           empty (the default): no native signer is run
//   signer_timeout_seconds  the longest a signer may run, user's work in its
//                           window included; values below 1 give the default,
//                           DefaultTimeoutSeconds (one hour)
//   java_path               the Java runtime to run the Java signer on; tried first
//   java_search_roots       ";"-separated folders searched for a Java runtime after
//                           java_path; by default the suite's own runtime
//                           "<data root>/Korvex/zulu-jre8", then /usr/lib/jvm
#include <string>

struct SignerSettings {
    std::wstring pepper;
    std::string sharedSecret;
    // 16 bytes; empty when the setting is not 32 hex digits.
    std::string archiveKey;
    // Lower-case hex digits.
    std::string nativeSignerSha256;
    // A signer is the user's dialog: an hour leaves time to choose and sign many
    // files, and ends a signer that nobody will answer.
    static constexpr int DefaultTimeoutSeconds = 3600;

    int timeoutSeconds = DefaultTimeoutSeconds;
    std::wstring javaPath;
    std::wstring javaSearchRoots;

    // The current configuration's values; the defaults where there is none.
    static SignerSettings Read();
};
