#pragma once
// AES (FIPS 197) with 128, 192 or 256-bit keys in counter mode: the counter is a
// 128-bit little-endian number that starts at zero and is incremented before each
// block, so the first block uses the value 1 (as in WinZip AES entries). Encrypting
// and decrypting are the same operation. The keystream runs on across calls: the
// unused rest of a block serves the next call, so any split of the data gives
// the same result.
#include <memory>

#include "Crypto/CipherTransformation.h"
#include "Library/DLLExport.h"

typedef struct mbedtls_aes_context mbedtls_aes_context;

class DLLExport RijndaelTransformation : public CipherTransformation {
public:
    static constexpr int CounterMode = 1;
    static constexpr int BlockLength = 16;
    // Transform result when `out` has room for less than one block.
    static constexpr int ErrorOutputTooSmall = -10;

    // `keyLength` must be 16, 24 or 32; `mode` must be CounterMode.
    RijndaelTransformation(bool encrypt, int mode, const unsigned char* key, int keyLength);
    ~RijndaelTransformation() override;
    RijndaelTransformation(const RijndaelTransformation&) = delete;
    RijndaelTransformation& operator=(const RijndaelTransformation&) = delete;

    int Transform(const unsigned char* in, int inSize, unsigned char* out, int* outSize) override;
    int GetOutputBlockSize() const override { return BlockLength; }
    int GetInputBlockSize() const override { return BlockLength; }
    // The counter starts from zero again.
    void Reset() override;
    int ProcessBlock(const unsigned char* in, unsigned char* out) override;

private:
    void IncrementCounter();

    int m_mode;
    bool m_encrypt;
    unsigned char m_counter[BlockLength];
    unsigned char m_initialVector[BlockLength];
    // The current keystream block and how many of its bytes are used.
    unsigned char m_keystream[BlockLength];
    int m_keystreamUsed;
    // The expanded key; mbed TLS overwrites it with zeros when it is freed.
    std::unique_ptr<mbedtls_aes_context> m_key;
};
