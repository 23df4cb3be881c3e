#pragma once
// iconv conversions. Converters stay open between conversions: opening one loads
// the code page's conversion module and closing it unloads the module again, which
// costs far more than converting a short text. A PooledConverter serves one
// conversion at a time: it takes a free converter of its direction from the
// process's pool (or opens one) and gives it back reset to its initial state. The
// directions are those of the code pages in use, so the pool stays small.
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "Platform/PlatformExport.h"

namespace Platform {

// One open iconv conversion, closed when it goes out of scope.
class KXPlatformExport IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : m_handle(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle()
    {
        if (IsOpen())
            iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool IsOpen() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // One iconv step; answers the errno of a failed step, 0 on success.
    int Convert(char** in, std::size_t* inLeft, char** out, std::size_t* outLeft)
    {
        if (iconv(m_handle, in, inLeft, out, outLeft) != static_cast<std::size_t>(-1))
            return 0;
        return errno;
    }

    // Back to the initial shift state, whatever the last conversion left.
    void Reset() { iconv(m_handle, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t m_handle;
};

class KXPlatformExport PooledConverter {
public:
    PooledConverter(const std::string& to, const std::string& from);
    ~PooledConverter();
    PooledConverter(const PooledConverter&) = delete;
    PooledConverter& operator=(const PooledConverter&) = delete;

    IconvHandle& Handle() { return *m_handle; }

private:
    std::string m_direction;
    std::unique_ptr<IconvHandle> m_handle;
};

} // namespace Platform
