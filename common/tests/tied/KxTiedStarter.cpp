// A process that starts a program tied to it, for the tests of programs that end
// with their process:
//
//   KxTiedStarter exit PROGRAM [ARGUMENTS...]   starts the program, prints its
//       process id and a line end, and ends at once (_exit), as a forced exit does
//   KxTiedStarter hold PROGRAM [ARGUMENTS...]   the same, then waits to be killed
//
// The program is asked for from a thread that ends before the process does, as a
// worker of the add-on asks for a plug-in runner.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Processes.h"

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    const std::string mode = argv[1];
    const std::vector<std::string> program(argv + 2, argv + argc);
    std::unique_ptr<Platform::OutputPipe> pipe;
    std::unique_ptr<Platform::ChildProcess> tied;
    int error = Platform::OutputPipe::Create(pipe);
    std::thread([&] {
        if (error == 0)
            error = Platform::ChildProcess::Start(program, *pipe, tied,
                Platform::ChildProcess::Lifetime::EndsWithThisProcess);
    }).join();
    if (error != 0)
        return 3;
    std::printf("%d\n", tied->Id());
    std::fflush(stdout);
    if (mode == "exit")
        _exit(0);
    for (;;)
        pause();
}
