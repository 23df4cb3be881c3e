#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "Platform/SystemInfo.h"

TEST(SystemInfo, ThreadIdsAreKernelTaskIds)
{
    const long long mine = Platform::CurrentThreadId();
    long long other = 0;
    std::thread([&] { other = Platform::CurrentThreadId(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + std::to_string(mine)));
    EXPECT_EQ(Platform::CurrentProcessId(), static_cast<int>(getpid()));
}

TEST(SystemInfo, LogonUserNameIsTheEffectiveUsersEntry)
{
    const passwd* entry = getpwuid(geteuid());
    if (entry == nullptr)
        GTEST_SKIP() << "the effective user has no user database entry here";
    EXPECT_EQ(Platform::LogonUserName(), entry->pw_name);
}

TEST(SystemInfo, ComputerDnsNameIsEmptyOrOneName)
{
    const std::string name = Platform::ComputerDnsName();
    EXPECT_EQ(name.find_first_of(" \t\r\n"), std::string::npos) << name;
    EXPECT_EQ(name, Platform::ComputerDnsName());
}

TEST(SystemInfoThreadId, AForkedChildHasItsOwnThreadId)
{
    const long long parentId = Platform::CurrentThreadId();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const long long childId = Platform::CurrentThreadId();
        const char answer = childId == static_cast<long long>(gettid()) && childId != parentId ? 'y' : 'n';
        ssize_t ignored = write(pipeEnds[1], &answer, 1);
        (void)ignored;
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(pipeEnds[0], &answer, 1), 1);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    EXPECT_EQ(answer, 'y');
}
