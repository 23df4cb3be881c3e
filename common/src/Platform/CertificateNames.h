#pragma once
// Texts of the names that mbed TLS parsed from a certificate: the X.500 text of a
// subject or issuer, and the simple display name of a subject.
//
// The X.500 text lists the relative names most specific first (the reverse of
// their encoded order), separated by ", ", and the parts of a multi-valued one
// by " + ". Keys are CN, O, OU, T, SERIALNUMBER, G, SN, C, L, S, E and DC, other
// attributes "OID." and their dotted number. A value holding one of , + = " < > #
// ; \ or a line break, or beginning or ending with a blank, is double-quoted, with
// '"' and '\' escaped by a backslash inside.
//
// Values are decoded from UTF-8, Printable, IA5 and T61 (taken as Latin-1)
// strings, BMP (UTF-16BE) and Universal (UTF-32BE) strings; a code unit that is
// no character becomes U+FFFD. Bit strings show as "#" and the hex digits of
// their bytes.
#include <mbedtls/x509.h>

#include <string>

namespace Platform {

std::wstring X500NameText(const mbedtls_x509_name* name);

// The first common name, else the first organisational unit, else the first
// organisation, else the first e-mail address (encoded order); empty when none.
std::wstring SimpleDisplayName(const mbedtls_x509_name* name);

} // namespace Platform
