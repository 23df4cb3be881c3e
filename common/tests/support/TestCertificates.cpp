#include "support/TestCertificates.h"

#include <arpa/inet.h>

#include <cstring>
#include <stdexcept>

#include <mbedtls/asn1.h>
#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/oid.h>
#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

namespace korvex::test {
namespace {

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

struct Random {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context drbg;
    Random()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&drbg);
        const char personalisation[] = "korvex test certificates";
        Check(mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy,
                  reinterpret_cast<const unsigned char*>(personalisation), sizeof(personalisation) - 1),
            "seeding");
    }
    ~Random()
    {
        mbedtls_ctr_drbg_free(&drbg);
        mbedtls_entropy_free(&entropy);
    }
};

struct Key {
    mbedtls_pk_context pk;
    explicit Key(Random& random)
    {
        mbedtls_pk_init(&pk);
        Check(mbedtls_pk_setup(&pk, mbedtls_pk_info_from_type(MBEDTLS_PK_ECKEY)), "key setup");
        Check(mbedtls_ecp_gen_key(MBEDTLS_ECP_DP_SECP256R1, mbedtls_pk_ec(pk), mbedtls_ctr_drbg_random, &random.drbg),
            "key generation");
    }
    ~Key() { mbedtls_pk_free(&pk); }
    std::string Pem()
    {
        unsigned char buffer[2048];
        Check(mbedtls_pk_write_key_pem(&pk, buffer, sizeof(buffer)), "key writing");
        return reinterpret_cast<char*>(buffer);
    }
};

std::string WriteCertificate(Random& random, Key& subjectKey, const std::string& subjectName, Key& issuerKey,
    const std::string& issuerName, bool authority, const std::vector<std::string>& names, int serial)
{
    mbedtls_x509write_cert writer;
    mbedtls_x509write_crt_init(&writer);
    mbedtls_mpi serialNumber;
    mbedtls_mpi_init(&serialNumber);
    std::string pem;
    try {
        mbedtls_x509write_crt_set_version(&writer, MBEDTLS_X509_CRT_VERSION_3);
        mbedtls_x509write_crt_set_md_alg(&writer, MBEDTLS_MD_SHA256);
        mbedtls_x509write_crt_set_subject_key(&writer, &subjectKey.pk);
        mbedtls_x509write_crt_set_issuer_key(&writer, &issuerKey.pk);
        Check(mbedtls_x509write_crt_set_subject_name(&writer, subjectName.c_str()), "subject name");
        Check(mbedtls_x509write_crt_set_issuer_name(&writer, issuerName.c_str()), "issuer name");
        Check(mbedtls_mpi_lset(&serialNumber, serial), "serial");
        Check(mbedtls_x509write_crt_set_serial(&writer, &serialNumber), "serial");
        Check(mbedtls_x509write_crt_set_validity(&writer, "20200101000000", "20491231235959"), "validity");
        Check(mbedtls_x509write_crt_set_basic_constraints(&writer, authority ? 1 : 0, authority ? 0 : -1), "constraints");
        Check(mbedtls_x509write_crt_set_subject_key_identifier(&writer), "key identifier");
        Check(mbedtls_x509write_crt_set_authority_key_identifier(&writer), "authority key identifier");
        Check(mbedtls_x509write_crt_set_key_usage(&writer,
                  authority ? MBEDTLS_X509_KU_KEY_CERT_SIGN | MBEDTLS_X509_KU_CRL_SIGN : MBEDTLS_X509_KU_DIGITAL_SIGNATURE),
            "key usage");
        if (!names.empty()) {
            std::string extension = SubjectAlternativeNames(names);
            Check(mbedtls_x509write_crt_set_extension(&writer, MBEDTLS_OID_SUBJECT_ALT_NAME,
                      MBEDTLS_OID_SIZE(MBEDTLS_OID_SUBJECT_ALT_NAME), 0,
                      reinterpret_cast<const unsigned char*>(extension.data()), extension.size()),
                "alternative names");
        }
        unsigned char buffer[4096];
        Check(mbedtls_x509write_crt_pem(&writer, buffer, sizeof(buffer), mbedtls_ctr_drbg_random, &random.drbg),
            "certificate writing");
        pem = reinterpret_cast<char*>(buffer);
    } catch (...) {
        mbedtls_mpi_free(&serialNumber);
        mbedtls_x509write_crt_free(&writer);
        throw;
    }
    mbedtls_mpi_free(&serialNumber);
    mbedtls_x509write_crt_free(&writer);
    return pem;
}

} // namespace

struct TestCertificateAuthority::State {
    Random random;
    Key key{random};
    std::string name;
    std::string certificatePem;
    mutable int nextSerial = 2;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) : m_state(std::make_unique<State>())
{
    m_state->name = "CN=" + commonName + ",O=Korvex Tests";
    m_state->certificatePem =
        WriteCertificate(m_state->random, m_state->key, m_state->name, m_state->key, m_state->name, true, {}, 1);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

const std::string& TestCertificateAuthority::CertificatePem() const
{
    return m_state->certificatePem;
}

TestCredentials TestCertificateAuthority::IssueServer(const std::string& commonName, const std::vector<std::string>& names) const
{
    Key key(m_state->random);
    TestCredentials credentials;
    credentials.certificatePem = WriteCertificate(m_state->random, key, "CN=" + commonName + ",O=Korvex Tests",
        m_state->key, m_state->name, false, names, m_state->nextSerial++);
    credentials.keyPem = key.Pem();
    return credentials;
}

} // namespace korvex::test
