#pragma once
// An mbed TLS AES key schedule that is wiped when it goes away (mbed TLS
// overwrites the context with zeros when it is freed).
#include <mbedtls/aes.h>

class AesContext {
public:
    AesContext() { mbedtls_aes_init(&m_context); }
    ~AesContext() { mbedtls_aes_free(&m_context); }
    AesContext(const AesContext&) = delete;
    AesContext& operator=(const AesContext&) = delete;
    mbedtls_aes_context* Get() { return &m_context; }

private:
    mbedtls_aes_context m_context;
};
