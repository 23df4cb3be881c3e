#include "Platform/SystemInfo.h"

#include <netdb.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace Platform {
namespace {

// The calling thread's id, asked of the kernel once per thread: every lock of the
// library records its owner, so this is called on hot paths. A forked child's
// thread gets an id of its own, so the child forgets the copied value.
thread_local long long t_threadId = 0;

void ForgetThreadIdInChild()
{
    t_threadId = 0;
}

} // namespace

int CurrentProcessId()
{
    return static_cast<int>(getpid());
}

long long CurrentThreadId()
{
    if (t_threadId == 0) {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild); });
        t_threadId = static_cast<long long>(gettid());
    }
    return t_threadId;
}

long long OpenDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return static_cast<long long>(limit.rlim_cur);
}

std::string ComputerDnsName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return {};

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* result = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr)
        return {};
    std::string name = result->ai_canonname != nullptr ? result->ai_canonname : "";
    freeaddrinfo(result);
    return name;
}

} // namespace Platform
