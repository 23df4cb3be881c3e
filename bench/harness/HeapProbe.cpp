// A probe that the host benchmark preloads into korvex-host (LD_PRELOAD), so that it
// can read the host's heap in use from outside: the bytes that malloc has handed
// out and not had back. Resident memory hides what a program keeps once freed heap
// stays resident for reuse (after large answers, a small leak only fills the
// holes); the heap in use shows it. With KORVEX_HEAP_PROBE naming a socket path, a
// thread of the program listens there and answers each connection with one line,
// the heap in use in bytes (mallinfo2: the blocks in use and the mapped ones), and
// closes it. The variable and the preload leave the environment at once, so that
// the programs the host starts run without the probe.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* ServeHeapInUse(void* listening)
{
    const int descriptor = static_cast<int>(reinterpret_cast<intptr_t>(listening));
    for (;;) {
        const int client = accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return nullptr;
        }
        const struct mallinfo2 heap = mallinfo2();
        char line[32];
        const int length = std::snprintf(line, sizeof line, "%zu\n", heap.uordblks + heap.hblkhd);
        if (write(client, line, static_cast<size_t>(length)) != length)
            std::fprintf(stderr, "heap probe: the answer was not written\n");
        close(client);
    }
}

__attribute__((constructor)) void StartHeapProbe()
{
    const char* given = std::getenv("KORVEX_HEAP_PROBE");
    if (given == nullptr)
        return;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const size_t length = std::strlen(given);
    if (length >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, given, length);
    unsetenv("KORVEX_HEAP_PROBE");
    unsetenv("LD_PRELOAD");
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening < 0)
        return;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening, 4) != 0) {
        close(listening);
        return;
    }
    // The thread blocks every signal: the host waits for SIGINT and SIGTERM on a
    // thread of its own, and a thread that let them through would take them.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, ServeHeapInUse, reinterpret_cast<void*>(static_cast<intptr_t>(listening))) == 0)
        pthread_detach(thread);
    else
        close(listening);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace
