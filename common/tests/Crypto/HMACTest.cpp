/*
 * Checks HMAC over SHA-1, SHA-256 and SHA-512 against published values, then checks two
 * properties: a key longer than a block acts like its own digest, and Reset returns to the keyed
 * start. The HMAC works on a hash object that the caller creates and keeps, so that hash has to
 * outlive it. Results are compared as hex text, except for the two raw outputs of the Reset check.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Crypto/HMAC.h"
#include "Crypto/Sha1.h"
#include "Crypto/Sha256.h"
#include "Crypto/Sha512.h"
#include "support/Hex.h"

namespace {

// The selector 1 stands for SHA-1 and 256 for SHA-256; any other value gives SHA-512.
std::unique_ptr<MHash> MakeHash(int bits)
{
    if (bits == 1)
        return std::make_unique<Sha1>();
    if (bits == 256)
        return std::make_unique<Sha256>();
    return std::make_unique<Sha512>();
}

// Computes one complete code as hex. The HMAC exists just for this call and borrows the hash,
// which can be passed in again for the next code.
std::string Mac(MHash& hash, const std::string& key, const std::string& message)
{
    HMAC hmac(&hash, reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
    hmac.Update(reinterpret_cast<const unsigned char*>(message.data()), static_cast<unsigned int>(message.size()));
    std::string out(static_cast<size_t>(hmac.GetDigestSize()), '\0');
    hmac.Finish(reinterpret_cast<unsigned char*>(out.data()), static_cast<unsigned int>(out.size()));
    return korvex::test::ToHex(out);
}

const std::string LargeKeyText = "Test Using Larger Than Block-Size Key - Hash Key First";

} // namespace

// RFC 2202 (HMAC-SHA-1) and RFC 4231 (HMAC-SHA-256 and -512).
TEST(HMAC, PublishedVectors)
{
    struct Case {
        int bits;
        std::string key;
        std::string message;
        const char* mac;
    };
    // Keys of 80 and 131 bytes exceed the block size of their hash (64 for SHA-1 and SHA-256, 128
    // for SHA-512), so they take the path that hashes the key first.
    const Case cases[] = {
        {1, std::string(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {1, std::string(20, '\xaa'), std::string(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {1, std::string(80, '\xaa'), LargeKeyText, "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {256, std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {256, "Jefe", "what do ya want for nothing?",
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {256, std::string(131, '\xaa'), LargeKeyText,
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {512, std::string(20, '\x0b'), "Hi There",
            "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb6"
            "1f1702e696c203a126854"},
        {512, "Jefe", "what do ya want for nothing?",
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6"
            "b4b636e070a38bce737"},
        {512, std::string(131, '\xaa'), LargeKeyText,
            "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0"
            "aec8b915a985d786598"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " / " + c.mac);
        auto hash = MakeHash(c.bits);
        EXPECT_EQ(Mac(*hash, c.key, c.message), c.mac);
    }
}

TEST(HMAC, LongKeyEqualsItsDigestAndResetRestartsTheKeyedComputation)
{
    for (int bits : {1, 256, 512}) {
        SCOPED_TRACE(bits);
        auto hash = MakeHash(bits);
        // One byte over the block, 65 or 129, is the shortest key that HMAC replaces by its
        // digest.
        const std::string longKey(static_cast<size_t>(hash->GetBlockSize()) + 1, 'k');
        std::string keyDigest(static_cast<size_t>(hash->GetDigestSize()), '\0');
        hash->Reset();
        hash->Update(reinterpret_cast<const unsigned char*>(longKey.data()), static_cast<unsigned int>(longKey.size()));
        hash->Finish(reinterpret_cast<unsigned char*>(keyDigest.data()), static_cast<unsigned int>(keyDigest.size()));
        // The hash arrives here already finished and serves two codes in a row without a Reset in
        // between, so HMAC itself has to start it afresh.
        EXPECT_EQ(Mac(*hash, longKey, "message"), Mac(*hash, keyDigest, "message"));

        HMAC hmac(hash.get(), reinterpret_cast<const unsigned char*>("key"), 3);
        EXPECT_EQ(hmac.GetBlockSize(), hash->GetBlockSize());
        std::string first(static_cast<size_t>(hmac.GetDigestSize()), '\0');
        std::string second = first;
        hmac.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
        hmac.Finish(reinterpret_cast<unsigned char*>(first.data()), static_cast<unsigned int>(first.size()));
        // The key is not passed again, so Reset must restore the state that already includes it.
        // Falling back to a bare hash would make the second result differ from the first.
        hmac.Reset();
        hmac.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
        hmac.Finish(reinterpret_cast<unsigned char*>(second.data()), static_cast<unsigned int>(second.size()));
        EXPECT_EQ(first, second);
    }
}
