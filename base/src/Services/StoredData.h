#pragma once
// The data the base add-on keeps in the project through the host: element and
// attribute user data (data version 1, platform sign 'WW', flags 12) and module
// data by name (version 1, 'WW'), each the bytes of a text without a closing NUL
// and no data handle at all for an empty text. Reading accepts data versions 0
// and 1 and refuses newer ones with kNewerDataVersion.
#include <string>

#include "Api/HostFunctionList.h"

namespace KorvexBase {

constexpr Int32 kDataVersion = 1;
constexpr UInt16 kPlatformSign = 0x5757; // 'WW'
constexpr GSFlags kUserDataFlags = 12;

// Owns a host handle and disposes of it when it goes.
class OwnedHandle {
public:
    explicit OwnedHandle(GSHandle handle = nullptr) : m_handle(handle) {}
    ~OwnedHandle();
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    GSHandle Get() const { return m_handle; }

private:
    GSHandle m_handle;
};

// Makes `handle` a new handle with the text's bytes, or null for an empty text;
// APIERR_MEMFULL when the host has no memory for it.
GSErrCode NewDataHandle(const std::string& text, GSHandle& handle);

// Answers the stored bytes of a record the host filled, by the result buffer
// contract, or kNewerDataVersion for a newer data version; takes the record's
// data handle, which is released on every path.
GSErrCode AnswerStored(Int32 dataVersion, GSHandle& dataHandle, GSPtr result);

} // namespace KorvexBase
