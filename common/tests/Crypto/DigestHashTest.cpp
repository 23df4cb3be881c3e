/*
 * Runs the same checks over SHA-1, SHA-256 and SHA-512 through their common MHash interface,
 * driven by one table of sizes, error texts and expected digests. A hash is fed with Update,
 * closed with Finish and needs a Reset before the next message. The second test covers the output
 * buffer: too little room throws, and surplus room stays untouched.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Crypto/Sha1.h"
#include "Crypto/Sha256.h"
#include "Crypto/Sha512.h"
#include "Diagnostics/exceptions.h"
#include "support/Hex.h"

namespace {

struct DigestKind {
    const char* name;
    // A factory instead of a shared object, so that each test starts from a hash that has taken no
    // data.
    std::function<std::unique_ptr<MHash>()> make;
    int blockSize;
    int digestSize;
    const char* tooSmallText;
    const char* abc;
    const char* twoBlocks; // "abcdbcdecdefdefg...nopq"
};

const DigestKind Kinds[] = {
    {"SHA-1", [] { return std::make_unique<Sha1>(); }, 64, 20, "Too small output size for SHA1",
        "a9993e364706816aba3e25717850c26c9cd0d89d", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"SHA-256", [] { return std::make_unique<Sha256>(); }, 64, 32, "Too small output size for SHA256",
        "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"SHA-512", [] { return std::make_unique<Sha512>(); }, 128, 64, "Too small output size for SHA512",
        "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce8"
        "0e2a9ac94fa54ca49f",
        "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70"
        "354ec631238ca3445"},
};

// Adds the text to whatever the hash already holds and finishes it. It does not reset, so a caller
// that reuses the hash must do that first; the piecewise check relies on this to append "bc" to an
// earlier "a".
std::string Digest(MHash& hash, const std::string& text)
{
    hash.Update(reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()));
    std::string out(static_cast<size_t>(hash.GetDigestSize()), '\0');
    hash.Finish(reinterpret_cast<unsigned char*>(out.data()), static_cast<unsigned int>(out.size()));
    return korvex::test::ToHex(out);
}

} // namespace

TEST(DigestHash, StandardVectorsSizesAndReset)
{
    for (const DigestKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        auto hash = kind.make();
        EXPECT_EQ(hash->GetBlockSize(), kind.blockSize);
        EXPECT_EQ(hash->GetDigestSize(), kind.digestSize);
        EXPECT_EQ(Digest(*hash, "abc"), kind.abc);
        hash->Reset();
        // These 56 bytes plus one padding byte and an 8-byte length make 65, which spills into a
        // second 64-byte block for SHA-1 and SHA-256.
        EXPECT_EQ(Digest(*hash, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), kind.twoBlocks);
        // Fed in pieces after a Reset, the digest is the same.
        hash->Reset();
        hash->Update(reinterpret_cast<const unsigned char*>("a"), 1);
        // An empty update with a null pointer between two pieces must not disturb the running
        // state.
        hash->Update(nullptr, 0);
        EXPECT_EQ(Digest(*hash, "bc"), kind.abc);
    }
}

TEST(DigestHash, FinishRefusesTooLittleRoomAndFillsOnlyTheDigest)
{
    for (const DigestKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        auto hash = kind.make();
        hash->Update(reinterpret_cast<const unsigned char*>("abc"), 3);
        // Three spare bytes with a known pattern follow the digest and reveal a write past its
        // end.
        std::string out(static_cast<size_t>(kind.digestSize) + 3, '\x5A');
        try {
            hash->Finish(reinterpret_cast<unsigned char*>(out.data()), static_cast<unsigned int>(kind.digestSize - 1));
            FAIL() << "no exception";
        } catch (const KXException& e) {
            EXPECT_STREQ(e.what(), kind.tooSmallText);
        }
        // The refused call must not have consumed the state: the same hash still finishes with the
        // digest of "abc".
        hash->Finish(reinterpret_cast<unsigned char*>(out.data()), static_cast<unsigned int>(out.size()));
        EXPECT_EQ(korvex::test::ToHex(out.substr(0, static_cast<size_t>(kind.digestSize))), kind.abc);
        EXPECT_EQ(out.substr(static_cast<size_t>(kind.digestSize)), "\x5A\x5A\x5A");
    }
}
