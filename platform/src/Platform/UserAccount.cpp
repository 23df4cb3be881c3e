#include "Platform/UserAccount.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace Platform {
namespace {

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

std::string LogonUserName()
{
    return AccountField(geteuid(), &passwd::pw_name);
}

std::string AccountHomeFolder()
{
    return AccountField(getuid(), &passwd::pw_dir);
}

} // namespace Platform
