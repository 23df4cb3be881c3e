#include "Platform/SystemInfo.h"

#include <netdb.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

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

// A text field of the user database's entry for the user; empty when there is
// none or it cannot be read.
std::string AccountField(uid_t user, char* passwd::*field)
{
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    for (;;) {
        int rc = getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != 0 || found == nullptr || found->*field == nullptr)
            return {};
        return found->*field;
    }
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

std::string LogonUserName()
{
    return AccountField(geteuid(), &passwd::pw_name);
}

std::string AccountHomeFolder()
{
    return AccountField(getuid(), &passwd::pw_dir);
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
