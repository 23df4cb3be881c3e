#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mbedtls/x509_crt.h>

#include "Platform/TrustAnchors.h"
#include "support/FifoWait.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

namespace {

// The certificates the trust anchor files give a fresh chain.
int AnchorCount()
{
    mbedtls_x509_crt chain;
    mbedtls_x509_crt_init(&chain);
    Platform::AddTrustAnchors(chain);
    int count = 0;
    for (const mbedtls_x509_crt* certificate = &chain; certificate != nullptr && certificate->raw.len > 0;
         certificate = certificate->next)
        ++count;
    mbedtls_x509_crt_free(&chain);
    return count;
}

// The extra CA file is read whole through the platform layer: its certificates
// are trusted beside the system's, and a FIFO named in its place (which would
// hold the TLS set-up until a writer came) adds nothing, at once.
TEST(TrustAnchors, TheExtraFileAddsItsCertificatesAndAFifoNothing)
{
    korvex::test::TempDir dir;
    const korvex::test::TestCertificateAuthority authority("Korvex Anchor CA");
    korvex::test::WriteFile(dir / "ca.pem", authority.CertificatePem());
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    int system = 0;
    {
        korvex::test::ScopedEnvironment none(Platform::ExtraCaFileVariable, std::nullopt);
        system = AnchorCount();
    }
    {
        korvex::test::ScopedEnvironment extra(Platform::ExtraCaFileVariable, (dir / "ca.pem").string());
        EXPECT_EQ(AnchorCount(), system + 1);
    }
    korvex::test::ScopedEnvironment fifo(Platform::ExtraCaFileVariable, (dir / "pipe").string());
    int count = -1;
    EXPECT_TRUE(korvex::test::EndsWithoutWaitingOnFifo(dir / "pipe", [&] { count = AnchorCount(); }))
        << "the read waited";
    EXPECT_EQ(count, system);
}

} // namespace
