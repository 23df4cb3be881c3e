// Holds an exclusive advisory lock (flock) on a file for a while, as another
// process that uses a named mutex of the library does:
//   HoldFileLock <file> <milliseconds>
// prints "locked" once it holds the lock, then keeps it for the time given.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int descriptor = open(argv[1], O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor < 0 || flock(descriptor, LOCK_EX) != 0)
        return 1;
    std::printf("locked\n");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
}
