#include "Platform/IconvConverter.h"

#include <map>
#include <mutex>
#include <vector>

namespace Platform {
namespace {

std::mutex& PoolMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The free converters by direction ("to\nfrom"); only converters that opened.
std::map<std::string, std::vector<std::unique_ptr<IconvHandle>>>& Pool()
{
    static std::map<std::string, std::vector<std::unique_ptr<IconvHandle>>> pool;
    return pool;
}

} // namespace

PooledConverter::PooledConverter(const std::string& to, const std::string& from) : m_direction(to + '\n' + from)
{
    {
        // Looked up, not added: a direction that never opened (a code-page name
        // from a file, say) leaves no entry behind.
        std::lock_guard<std::mutex> lock(PoolMutex());
        const auto found = Pool().find(m_direction);
        if (found != Pool().end() && !found->second.empty()) {
            m_handle = std::move(found->second.back());
            found->second.pop_back();
        }
    }
    if (!m_handle)
        m_handle = std::make_unique<IconvHandle>(to, from);
}

PooledConverter::~PooledConverter()
{
    if (!m_handle->IsOpen())
        return;
    m_handle->Reset();
    std::lock_guard<std::mutex> lock(PoolMutex());
    Pool()[m_direction].push_back(std::move(m_handle));
}

} // namespace Platform
