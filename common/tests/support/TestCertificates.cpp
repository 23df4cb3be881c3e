/*
 * Makes certificates, keys and revocation lists for tests with mbed TLS, signed by authorities
 * that exist only in memory. A TestCertificateAuthority holds its key, random generator, name and
 * serial counter in State; its constructor and issuing methods fill a CertificateSpec and pass it
 * to WriteCertificate, which does the encoding and signing. Revocation lists are put together by
 * hand from the Der, Time and Integer helpers and signed with the authority's key. Failed mbed TLS
 * calls end in an exception through Check, so a test does not go on with a half-made certificate.
 */
#include "support/TestCertificates.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

#include <mbedtls/asn1.h>
#include <mbedtls/md.h>
#include <mbedtls/pem.h>
#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

namespace korvex::test {
namespace {

// mbed TLS answers 0 for success; other values are thrown with the name of the step and the
// number.
void Check(int result, const char* what)
{
    if (result != 0)
        throw std::runtime_error(std::string("test certificate: ") + what + " failed (" + std::to_string(result) + ")");
}

// DER: tag, length (short or long form), content.
std::string Der(unsigned char tag, const std::string& content)
{
    std::string out(1, static_cast<char>(tag));
    size_t length = content.size();
    // Below 128 the length is one byte; above that, a first byte of 0x81 or 0x82 says how many
    // length bytes follow. 200 bytes of content give 81 C8, and 300 give 82 01 2C. Two length
    // bytes reach up to 65535, so content must not be longer.
    if (length < 0x80) {
        out += static_cast<char>(length);
    } else if (length < 0x100) {
        out += static_cast<char>(0x81);
        out += static_cast<char>(length);
    } else {
        out += static_cast<char>(0x82);
        out += static_cast<char>(length >> 8);
        out += static_cast<char>(length & 0xFF);
    }
    return out + content;
}

std::string SubjectAlternativeNames(const std::vector<std::string>& names)
{
    const unsigned char dnsName = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 2;
    const unsigned char ipAddress = MBEDTLS_ASN1_CONTEXT_SPECIFIC | 7;
    std::string entries;
    for (const std::string& name : names) {
        entries += Der(dnsName, name);
        unsigned char bytes[16];
        if (inet_pton(AF_INET, name.c_str(), bytes) == 1)
            entries += Der(ipAddress, std::string(reinterpret_cast<char*>(bytes), 4));
        else if (inet_pton(AF_INET6, name.c_str(), bytes) == 1)
            entries += Der(ipAddress, std::string(reinterpret_cast<char*>(bytes), 16));
    }
    return Der(MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE, entries);
}

// Seeded random generator for keys and signatures. The generator keeps a pointer to the entropy
// context beside it, so the object must stay where it was built.
struct Random {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    Random()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        const char personalisation[] = "korvex test certificates";
        // The size less one leaves out the text's closing zero.
        Check(mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
                  reinterpret_cast<const unsigned char*>(personalisation), sizeof(personalisation) - 1),
            "seeding");
    }
    ~Random()
    {
        // Freed before the entropy source it draws from.
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

// An elliptic curve key pair on P-256, freed with the object.
struct Key {
    mbedtls_pk_context pk;
    explicit Key(Random& random)
    {
        mbedtls_pk_init(&pk);
        // Setup allocates the curve key that mbedtls_pk_ec returns below, so it has to come before
        // the generation.
        Check(mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)), "key setup");
        Check(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(pk), mbedtls_ctr_drbg_random, &random.drbg),
            "key generation");
    }
    ~Key() { mbedtls_pk_free(&pk); }
    std::string Pem()
    {
        unsigned char buffer[2048];
        Check(mbedtls_pk_write_key_pem(&pk, buffer, sizeof(buffer)), "key writing");
        // The PEM text ends with a zero byte, so it converts without a length.
        return reinterpret_cast<char*>(buffer);
    }
};

// The object identifier and usual string type of a name attribute key.
struct AttributeType {
    const char* key;
    std::string oid;
    int type;
};

const AttributeType& TypeOf(const std::string& key)
{
    static const AttributeType types[] = {
        {"CN", MBEDTLS_OID_AT_CN, MBEDTLS_ASN1_UTF8_STRING},
        {"O", MBEDTLS_OID_AT_ORGANIZATION, MBEDTLS_ASN1_UTF8_STRING},
        {"OU", MBEDTLS_OID_AT_ORG_UNIT, MBEDTLS_ASN1_UTF8_STRING},
        {"T", MBEDTLS_OID_AT_TITLE, MBEDTLS_ASN1_UTF8_STRING},
        {"SERIALNUMBER", MBEDTLS_OID_AT_SERIAL_NUMBER, MBEDTLS_ASN1_PRINTABLE_STRING},
        {"G", MBEDTLS_OID_AT_GIVEN_NAME, MBEDTLS_ASN1_UTF8_STRING},
        {"SN", MBEDTLS_OID_AT_SUR_NAME, MBEDTLS_ASN1_UTF8_STRING},
        {"C", MBEDTLS_OID_AT_COUNTRY, MBEDTLS_ASN1_PRINTABLE_STRING},
        {"L", MBEDTLS_OID_AT_LOCALITY, MBEDTLS_ASN1_UTF8_STRING},
        {"ST", MBEDTLS_OID_AT_STATE, MBEDTLS_ASN1_UTF8_STRING},
        {"E", MBEDTLS_OID_PKCS9_EMAIL, MBEDTLS_ASN1_IA5_STRING},
        {"DC", MBEDTLS_OID_DOMAIN_COMPONENT, MBEDTLS_ASN1_IA5_STRING},
    };
    for (const AttributeType& type : types) {
        if (key == type.key)
            return type;
    }
    // A misspelt key stops the test instead of giving a name with an attribute missing.
    throw std::runtime_error("test certificate: unknown name key " + key);
}

// A name as mbed TLS's certificate writer holds it: a list whose head is the last
// attribute in encoded order. The list points into this object.
class WriterName {
public:
    explicit WriterName(const TestName& name)
    {
        // The nodes point at the bytes of these strings. Without the reserve, a growing vector
        // would move them, and short strings keep their bytes inside the string object, so earlier
        // nodes would point at freed memory. The nodes are sized up front for the same reason,
        // since they point at one another.
        m_values.reserve(name.size());
        m_nodes.resize(name.size());
        for (size_t i = 0; i < name.size(); ++i) {
            const AttributeType& type = TypeOf(name[i].key);
            m_values.push_back(name[i].value);
            mbedtls_asn1_named_data& node = m_nodes[i];
            node.oid = {MBEDTLS_ASN1_OID, type.oid.size(), Bytes(type.oid)};
            // A type of 0 in the test name means the usual string type of its key; another value
            // overrides it, so tests can encode a name unusually.
            node.val = {name[i].type != 0 ? name[i].type : type.type, m_values.back().size(), Bytes(m_values.back())};
            // Links backwards: for CN, O the head is O, which points to CN. mbed TLS writes from
            // the end of its buffer towards the front, so CN comes first in the encoding.
            node.next = i > 0 ? &m_nodes[i - 1] : nullptr;
        }
    }
    mbedtls_asn1_named_data* Head() { return m_nodes.empty() ? nullptr : &m_nodes.back(); }

private:
    static unsigned char* Bytes(const std::string& text)
    {
        // mbed TLS's structure has a non-const pointer, though writing a certificate just reads
        // the bytes.
        return reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
    }
    std::vector<std::string> m_values;
    std::vector<mbedtls_asn1_named_data> m_nodes;
};

// The certificate writer; the names it is given stay owned by the caller.
struct CertificateWriter {
    mbedtls_x509write_cert writer;
    CertificateWriter() { mbedtls_x509write_crt_init(&writer); }
    ~CertificateWriter()
    {
        // mbedtls_x509write_crt_free would free the name lists node by node, but these nodes
        // belong to a WriterName's vector.
        writer.subject = nullptr;
        writer.issuer = nullptr;
        mbedtls_x509write_crt_free(&writer);
    }
};

// Frees the number also when a Check throws.
struct Mpi {
    mbedtls_mpi value;
    Mpi() { mbedtls_mpi_init(&value); }
    ~Mpi() { mbedtls_mpi_free(&value); }
};

// What WriteCertificate puts into a certificate. Without a key usage, or with no alternative
// names, that extension is left out. Times are written "YYYYMMDDhhmmss".
struct CertificateSpec {
    TestName subject;
    TestName issuer;
    bool authority = false;
    std::optional<unsigned> keyUsage;
    std::vector<std::string> names;
    int serial = 1;
    std::string notBefore = "20200101000000";
    std::string notAfter = "20491231235959";
};

// Writes the certificate for subjectKey, signed by issuerKey, as PEM. Passing the same key and
// name for both sides makes it self-signed.
std::string WriteCertificate(Random& random, Key& subjectKey, Key& issuerKey, const CertificateSpec& spec)
{
    WriterName subject(spec.subject);
    WriterName issuer(spec.issuer);
    // Declared after the two names, so it is destroyed before the lists it points to.
    CertificateWriter certificate;
    mbedtls_x509write_cert& writer = certificate.writer;
    mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
    mbedtls_x509write_crt_set_md_alg(&writer, MBEDTLS_MD_SHA256);
    mbedtls_x509write_crt_set_subject_key(&writer, &subjectKey.pk);
    mbedtls_x509write_crt_set_issuer_key(&writer, &issuerKey.pk);
    // The lists are set directly, without mbed TLS's parsing of a name string, so the order and
    // string types stay as the test gave them.
    writer.subject = subject.Head();
    writer.issuer = issuer.Head();
    Mpi serialNumber;
    Check(mbedtls_mpi_lset(&serialNumber.value, spec.serial), "serial");
    Check(mbedtls_x509write_crt_set_serial(&writer, &serialNumber.value), "serial");
    Check(mbedtls_x509write_crt_set_validity(&writer, spec.notBefore.c_str(), spec.notAfter.c_str()), "validity");
    // Authorities set no path length, so that intermediate authorities can stand under them.
    Check(mbedtls_x509write_crt_set_basic_constraints(&writer, spec.authority ? 1 : 0, -1), "constraints");
    // Both identifiers are computed from the keys set above, so the keys have to be set first.
    Check(mbedtls_x509write_crt_set_subject_key_identifier(&writer), "key identifier");
    Check(mbedtls_x509write_crt_set_authority_key_identifier(&writer), "authority key identifier");
    if (spec.keyUsage)
        Check(mbedtls_x509write_crt_set_key_usage(&writer, *spec.keyUsage), "key usage");
    if (!spec.names.empty()) {
        std::string extension = SubjectAlternativeNames(spec.names);
        Check(mbedtls_x509write_crt_set_extension(&writer, MBEDTLS_OID_SUBJECT_ALT_NAME,
                  MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0,
                  reinterpret_cast<const unsigned char*>(extension.data()), extension.size()),
            "alternative names");
    }
    unsigned char buffer[4096];
    // A certificate too large for the buffer makes this call fail, and Check throws.
    Check(mbedtls_x509write_crt_pem(&writer, buffer, sizeof(buffer), mbedtls_ctr_drbg_random, &random.drbg),
        "certificate writing");
    return reinterpret_cast<char*>(buffer);
}

// The encoded subject of a PEM certificate.
std::string EncodedSubject(const std::string& certificatePem)
{
    mbedtls_x509_crt certificate;
    mbedtls_x509_crt_init(&certificate);
    // For PEM input, mbed TLS wants the closing zero counted in the length, hence the one added.
    const int result = mbedtls_x509_crt_parse(&certificate, reinterpret_cast<const unsigned char*>(certificatePem.c_str()),
        certificatePem.size() + 1);
    // Copied before the free, because the raw subject points into the certificate's memory. The
    // result is checked after it, so that a throw does not skip the free.
    std::string subject(reinterpret_cast<const char*>(certificate.subject_raw.p), certificate.subject_raw.len);
    mbedtls_x509_crt_free(&certificate);
    Check(result, "certificate reading");
    return subject;
}

// UTCTime up to 2049, GeneralizedTime from 2050, of "YYYYMMDDhhmmss".
std::string Time(const std::string& time)
{
    // Comparing text works because the year comes first: "20491231235959" sorts before "2050" and
    // becomes 491231235959Z, while "20500101000000" sorts after it and keeps all four digits of
    // its year.
    if (time < "2050")
        return Der(MBEDTLS_ASN1_UTC_TIME, time.substr(2) + "Z");
    return Der(MBEDTLS_ASN1_GENERALIZED_TIME, time + "Z");
}

// A non-negative INTEGER as mbed TLS writes a serial number.
std::string Integer(int value)
{
    std::string bytes;
    for (unsigned rest = static_cast<unsigned>(value); rest != 0; rest >>= 8)
        bytes.insert(bytes.begin(), static_cast<char>(rest & 0xFF));
    // DER integers are signed, so a set top bit needs a zero byte in front: 127 is 7F, 128 is 00
    // 80, 256 is 01 00. Zero has no bytes after the loop and gets its single 00 here.
    if (bytes.empty() || (static_cast<unsigned char>(bytes[0]) & 0x80) != 0)
        bytes.insert(bytes.begin(), '\0');
    return Der(MBEDTLS_ASN1_INTEGER, bytes);
}

} // namespace

// The random generator stands before the key because the key is made from it. Serials start at 2,
// since a self-signed authority gives itself 1.
struct TestCertificateAuthority::State {
    Random random;
    Key key{random};
    TestName name;
    std::string certificatePem;
    std::string encodedName;
    mutable int nextSerial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : TestCertificateAuthority(TestName{{"CN", commonName}, {"O", "Korvex Tests"}}, nullptr)
{
}

TestCertificateAuthority::TestCertificateAuthority(const TestName& name, const TestCertificateAuthority* parent,
    const std::string& notBefore, const std::string& notAfter)
    : m_state(std::make_unique<State>())
{
    m_state->name = name;
    CertificateSpec spec;
    spec.subject = name;
    spec.issuer = parent != nullptr ? parent->m_state->name : name;
    spec.authority = true;
    spec.keyUsage = MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN;
    // A serial from the parent's counter keeps serials distinct among the certificates that parent
    // signs.
    spec.serial = parent != nullptr ? parent->m_state->nextSerial++ : 1;
    spec.notBefore = notBefore;
    spec.notAfter = notAfter;
    // Without a parent the authority signs its own certificate with the key just made.
    State& signer = parent != nullptr ? *parent->m_state : *m_state;
    m_state->certificatePem = WriteCertificate(signer.random, m_state->key, signer.key, spec);
    // Kept as encoded bytes, so that the issuer in a revocation list matches this certificate's
    // subject byte for byte, string types included.
    m_state->encodedName = EncodedSubject(m_state->certificatePem);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::CertificatePem() const
{
    return m_state->certificatePem;
}

TestCredentials TestCertificateAuthority::IssueServer(const std::string& commonName, const std::vector<std::string>& names) const
{
    CertificateSpec spec;
    spec.subject = {{"CN", commonName}, {"O", "Korvex Tests"}};
    spec.keyUsage = MBEDTLS_X509_KU_DIGITAL_SIGNATURE;
    spec.names = names;
    Key key(m_state->random);
    TestCredentials credentials;
    // The serial is handed back with the credentials, so that a test can name this certificate in
    // RevocationList.
    credentials.serial = spec.serial = m_state->nextSerial++;
    spec.issuer = m_state->name;
    credentials.certificatePem = WriteCertificate(m_state->random, key, m_state->key, spec);
    credentials.keyPem = key.Pem();
    return credentials;
}

// Takes subject, key usage and validity from the profile. Unlike IssueServer, it sets no
// alternative names.
TestCredentials TestCertificateAuthority::Issue(const CertificateProfile& profile) const
{
    CertificateSpec spec;
    spec.subject = profile.subject;
    spec.issuer = m_state->name;
    spec.keyUsage = profile.keyUsage;
    spec.notBefore = profile.notBefore;
    spec.notAfter = profile.notAfter;
    Key key(m_state->random);
    TestCredentials credentials;
    credentials.serial = spec.serial = m_state->nextSerial++;
    credentials.certificatePem = WriteCertificate(m_state->random, key, m_state->key, spec);
    credentials.keyPem = key.Pem();
    return credentials;
}

std::string TestCertificateAuthority::RevocationList(const std::vector<int>& serials, const std::string& thisUpdate,
    const std::string& nextUpdate) const
{
    const unsigned char sequenceTag = MBEDTLS_ASN1_CONSTRUCTED | MBEDTLS_ASN1_SEQUENCE;
    // Stands twice in the result: inside the signed part and again beside the signature, where
    // X.509 requires the same value.
    const std::string algorithm = Der(sequenceTag, Der(MBEDTLS_ASN1_OID, MBEDTLS_OID_ECDSA_SHA256));
    std::string entries;
    // The list's issue time serves as the revocation time of its entries too.
    for (int serial : serials)
        entries += Der(sequenceTag, Integer(serial) + Time(thisUpdate));
    // The encoded version counts from 0, so Integer(1) means version 2. With no serials the
    // sequence of entries is left out altogether, since X.509 does not allow an empty one.
    const std::string list = Der(sequenceTag, Integer(1) + algorithm + m_state->encodedName + Time(thisUpdate)
            + Time(nextUpdate) + (entries.empty() ? std::string() : Der(sequenceTag, entries)));

    unsigned char hash[32];
    Check(mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), reinterpret_cast<const unsigned char*>(list.data()),
              list.size(), hash),
        "revocation list hash");
    unsigned char signature[MBEDTLS_PK_SIGNATURE_MAX_SIZE];
    size_t signatureLength = 0;
    // Signs the hash of exactly the bytes in list; the same string goes unchanged into the result
    // below.
    Check(mbedtls_pk_sign(&m_state->key.pk, MBEDTLS_MD_SHA256, hash, sizeof(hash), signature, &signatureLength,
              mbedtls_ctr_drbg_random, &m_state->random.drbg),
        "revocation list signature");
    // The first byte of a bit string counts the unused bits at its end, which is 0 for a signature
    // of whole bytes.
    const std::string signatureBits =
        std::string(1, '\0') + std::string(reinterpret_cast<const char*>(signature), signatureLength);
    const std::string der = Der(sequenceTag, list + algorithm + Der(MBEDTLS_ASN1_BIT_STRING, signatureBits));

    // Base64 turns 3 bytes into 4 characters, so roughly 3000 bytes of DER fit; a longer list of
    // serials makes the writing fail and Check throw.
    unsigned char pem[4096];
    size_t pemLength = 0;
    Check(mbedtls_pem_write_buffer("-----BEGIN X509 CRL-----\n", "-----END X509 CRL-----\n",
              reinterpret_cast<const unsigned char*>(der.data()), der.size(), pem, sizeof(pem), &pemLength),
        "revocation list writing");
    return reinterpret_cast<char*>(pem);
}

} // namespace korvex::test
