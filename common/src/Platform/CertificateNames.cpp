/*
 * Turns the linked list of name attributes that mbed TLS parsed into text. X500NameText has
 * RelativeNames group the attributes in list order, then joins the groups backwards;
 * SimpleDisplayName picks one attribute with FirstWithOid and returns its bare value, without key
 * or quotes. Both decode through Value, which chooses the decoder by the ASN.1 string tag. The
 * results are copies, so they do not depend on the certificate afterwards.
 */
#include "Platform/CertificateNames.h"

#include <mbedtls/oid.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "Text/TextConversions.h"

namespace Platform {

namespace {

constexpr wchar_t ReplacementCharacter = 0xFFFD;
constexpr unsigned long LastCodePoint = 0x10FFFF;

// The bytes of an object identifier given as a string literal (which may hold
// no terminating zero of its own).
template <size_t N>
constexpr std::string_view Oid(const char (&bytes)[N])
{
    // N also counts the zero that ends the literal, hence the minus one; identifiers may contain
    // zero bytes, so the length is kept.
    return std::string_view(bytes, N - 1);
}

struct AttributeKey {
    std::string_view oid;
    const wchar_t* key;
};

const AttributeKey AttributeKeys[] = {
    {Oid(MBEDTLS_OID_AT_CN), L"CN"},
    {Oid(MBEDTLS_OID_AT_ORGANIZATION), L"O"},
    {Oid(MBEDTLS_OID_AT_ORG_UNIT), L"OU"},
    {Oid(MBEDTLS_OID_AT_TITLE), L"T"},
    {Oid(MBEDTLS_OID_AT_SERIAL_NUMBER), L"SERIALNUMBER"},
    {Oid(MBEDTLS_OID_AT_GIVEN_NAME), L"G"},
    {Oid(MBEDTLS_OID_AT_SUR_NAME), L"SN"},
    {Oid(MBEDTLS_OID_AT_COUNTRY), L"C"},
    {Oid(MBEDTLS_OID_AT_LOCALITY), L"L"},
    {Oid(MBEDTLS_OID_AT_STATE), L"S"},
    {Oid(MBEDTLS_OID_PKCS9_EMAIL), L"E"},
    {Oid(MBEDTLS_OID_DOMAIN_COMPONENT), L"DC"},
};

std::string_view Bytes(const mbedtls_asn1_buf& buffer)
{
    return std::string_view(reinterpret_cast<const char*>(buffer.p), buffer.len);
}

bool HasOid(const mbedtls_x509_name& attribute, std::string_view oid)
{
    return Bytes(attribute.oid) == oid;
}

std::wstring KeyOf(const mbedtls_x509_name& attribute)
{
    for (const AttributeKey& known : AttributeKeys) {
        if (HasOid(attribute, known.oid))
            return known.key;
    }
    char dotted[128];
    // A dotted text that does not fit the buffer makes the call return a negative error, and the
    // key is then OID.? instead.
    const int length = mbedtls_oid_get_numeric_string(dotted, sizeof(dotted), &attribute.oid);
    if (length < 0)
        return L"OID.?";
    return L"OID." + CTextConversions::StringUTF8ToWstring(std::string(dotted, static_cast<size_t>(length)));
}

wchar_t CodePointOrReplacement(unsigned long value)
{
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return (surrogate || value > LastCodePoint) ? ReplacementCharacter : static_cast<wchar_t>(value);
}

std::wstring Latin1(std::string_view bytes)
{
    std::wstring text;
    // Going through unsigned char keeps byte 0xE9 at U+00E9; where char is signed, a direct cast
    // would extend the sign.
    for (char byte : bytes)
        text += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return text;
}

// UTF-16BE; an odd last byte and lone surrogates become U+FFFD.
std::wstring Utf16BigEndian(std::string_view bytes)
{
    std::u16string units;
    // Bytes 20 AC give the unit 0x20AC. Testing i + 1 keeps an odd last byte out of the loop.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]));
    std::wstring text;
    // The check comes after the conversion because testing single units would replace both halves
    // of a valid surrogate pair.
    for (wchar_t unit : CTextConversions::FromUtf16(units))
        text += CodePointOrReplacement(static_cast<unsigned long>(unit));
    if (bytes.size() % 2 != 0)
        text += ReplacementCharacter;
    return text;
}

std::wstring Utf32BigEndian(std::string_view bytes)
{
    std::wstring text;
    // Bytes 00 01 F6 00 give 0x1F600; one to three bytes left over add a single U+FFFD below.
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        unsigned long value = 0;
        for (size_t k = 0; k < 4; ++k)
            value = value << 8 | static_cast<unsigned char>(bytes[i + k]);
        text += CodePointOrReplacement(value);
    }
    if (bytes.size() % 4 != 0)
        text += ReplacementCharacter;
    return text;
}

std::wstring HexValue(std::string_view bytes)
{
    return L"#" + CTextConversions::StringUTF8ToWstring(CTextConversions::StringToHex(std::string(bytes)));
}

std::wstring Value(const mbedtls_x509_name& attribute)
{
    const std::string_view bytes = Bytes(attribute.val);
    switch (attribute.val.tag) {
    case MBEDTLS_ASN1_UTF8_STRING:
        return CTextConversions::StringUTF8ToWstring(std::string(bytes));
    case MBEDTLS_ASN1_PRINTABLE_STRING:
    case MBEDTLS_ASN1_IA5_STRING:
    case MBEDTLS_ASN1_T61_STRING:
        return Latin1(bytes);
    case MBEDTLS_ASN1_BMP_STRING:
        return Utf16BigEndian(bytes);
    case MBEDTLS_ASN1_UNIVERSAL_STRING:
        return Utf32BigEndian(bytes);
    default: // a bit string: the only other type mbed TLS takes in a name
        return HexValue(bytes);
    }
}

bool NeedsQuotes(const std::wstring& value)
{
    // front() and back() below need at least one character.
    if (value.empty())
        return false;
    return value.find_first_of(L",+=\"<>#;\\\r\n") != std::wstring::npos || value.front() == L' '
        || value.back() == L' ';
}

std::wstring Quoted(const std::wstring& value)
{
    std::wstring quoted = L"\"";
    for (wchar_t c : value) {
        if (c == L'"' || c == L'\\')
            quoted += L'\\';
        quoted += c;
    }
    return quoted + L'"';
}

std::wstring AttributeText(const mbedtls_x509_name& attribute)
{
    const std::wstring value = Value(attribute);
    // The leading # of a hex value would trigger quoting, so bit strings skip it; a text value
    // starting with # is quoted, which keeps the two apart.
    const bool hex = attribute.val.tag == MBEDTLS_ASN1_BIT_STRING;
    return KeyOf(attribute) + L"=" + (!hex && NeedsQuotes(value) ? Quoted(value) : value);
}

// The relative names in encoded order, each the text of its attributes.
std::vector<std::wstring> RelativeNames(const mbedtls_x509_name* name)
{
    std::vector<std::wstring> names;
    bool merged = false;
    for (const mbedtls_x509_name* attribute = name; attribute != nullptr; attribute = attribute->next) {
        // mbed TLS keeps the list's first node inside the certificate structure, so an empty name
        // is one node without an identifier.
        if (attribute->oid.p == nullptr)
            continue;
        if (merged)
            names.back() += L" + " + AttributeText(*attribute);
        else
            names.push_back(AttributeText(*attribute));
        // next_merged says that the following attribute belongs to the same relative name, so it
        // takes effect one round later: O=A, then CN=B merged with E=C, gives the entries "O=A"
        // and "CN=B + E=C".
        merged = attribute->next_merged != 0;
    }
    return names;
}

const mbedtls_x509_name* FirstWithOid(const mbedtls_x509_name* name, std::string_view oid)
{
    for (const mbedtls_x509_name* attribute = name; attribute != nullptr; attribute = attribute->next) {
        if (attribute->oid.p != nullptr && HasOid(*attribute, oid))
            return attribute;
    }
    return nullptr;
}

} // namespace

std::wstring X500NameText(const mbedtls_x509_name* name)
{
    const std::vector<std::wstring> names = RelativeNames(name);
    std::wstring text;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!text.empty())
            text += L", ";
        text += *it;
    }
    return text;
}

std::wstring SimpleDisplayName(const mbedtls_x509_name* name)
{
    // The order of types outranks the position in the name: a CN encoded after an O still wins.
    // The first attribute found ends the search even if its value is empty.
    for (std::string_view oid : {Oid(MBEDTLS_OID_AT_CN), Oid(MBEDTLS_OID_AT_ORG_UNIT), Oid(MBEDTLS_OID_AT_ORGANIZATION),
             Oid(MBEDTLS_OID_PKCS9_EMAIL)}) {
        if (const mbedtls_x509_name* attribute = FirstWithOid(name, oid))
            return Value(*attribute);
    }
    return {};
}

} // namespace Platform
