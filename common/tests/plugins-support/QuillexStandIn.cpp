// The stand-in plug-in runner "Quillex.exe": started as
//   Quillex.exe -plugin <library path> -secret <secret>
// it loads the plug-in library, answers {"status":"running"} and then serves
// requests on its standard input (text and one NUL byte) with the plug-in's
// console text, the marker "--###--###--", the JSON answer and one NUL byte.
// A library that may not be loaded (not absolute, outside the plug-in folders,
// writable by others, not loadable) gives {"error":...,"code":126} and the exit
// code 126.
//
// Beside the program (the folder it was started from):
//   Quillex.script   one word for the start: silent (writes nothing, runs on),
//                    pending (exits 212 silently), crash, pieces (the start answer
//                    in three writes), refuse ({"error":"refused"}, exit 3),
//                    console (console text before the start answer), deaf
//                    (answers running, then never reads its input, runs on),
//                    endless (a start answer whose object never closes),
//                    child (starts a program of its own, "sleep 100001", writes
//                    its id to Quillex.child, then starts as normal)
//   Quillex.runs     every run appends "<pid> <secret> <library path>"
// Requests holding "runner" script one answer: "exit40" (exits 40, no answer),
// "crash", "empty" (an empty object after the marker), "pieces", "nonul" (the
// answer without its NUL, then exit 3), "nomarker" (console text, then exit 5),
// "hang" (neither answers nor exits, whatever becomes of its input), "linger"
// (answers, writes Quillex.answered beside the program once the answer has been
// read, then neither reads nor exits), "endless" (the marker, then text without
// end and without a NUL, for as long as it is read).
// A plug-in answer of null means "not up to date": the runner exits 40.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "Library/utils.h"
#include "Plugins/PluginFiles.h"

namespace {

using ExecuteFunction = const char* (*)(const char*);
const char* const kMarker = "--###--###--";

void WriteAll(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (written <= 0)
            std::exit(1);
        done += static_cast<size_t>(written);
    }
}

void WriteInPieces(const std::string& bytes)
{
    const size_t third = bytes.size() / 3 + 1;
    for (size_t at = 0; at < bytes.size(); at += third) {
        WriteAll(bytes.substr(at, third));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
}

std::string ReadScript(const std::string& folder)
{
    std::ifstream in(folder + "/Quillex.script");
    std::string word;
    in >> word;
    return word;
}

bool Holds(const std::string& text, const char* word)
{
    return text.find(std::string("\"runner\":\"") + word + "\"") != std::string::npos;
}

// Reads one request up to its NUL; false at the end of the input.
bool ReadRequest(std::string& request)
{
    request.clear();
    char c = 0;
    for (;;) {
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0)
            return false;
        if (c == '\0')
            return true;
        request += c;
    }
}

// Writes the text, then blanks for as long as they are read (the process ends
// once its output is closed).
[[noreturn]] void WriteWithoutEnd(const std::string& start)
{
    WriteAll(start);
    const std::string blanks(65536, ' ');
    for (;;)
        WriteAll(blanks);
}

[[noreturn]] void Hang()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Waits (20 s at most) until the reader has taken everything written, tells so
// in Quillex.answered beside the program, and hangs.
[[noreturn]] void LingerOnceRead(const std::string& folder)
{
    int unread = 1;
    for (int waited = 0; waited < 20000 && ioctl(STDOUT_FILENO, FIONREAD, &unread) == 0 && unread > 0; waited += 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ofstream(folder + "/Quillex.answered") << getpid() << "\n";
    Hang();
}

// A program of the runner's own that runs on until it is ended; its id goes to
// Quillex.child beside the runner.
void StartOwnChild(const std::string& folder)
{
    const pid_t child = fork();
    if (child == 0) {
        execlp("sleep", "sleep", "100001", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::ofstream(folder + "/Quillex.child") << child << "\n";
}

[[noreturn]] void RefuseLibrary(const std::string& why)
{
    WriteAll(PluginFiles::ErrorAnswer("Plugin library could not be loaded: " + why, 126));
    std::exit(126);
}

void ServeRequest(ExecuteFunction execute, const std::string& request, const std::string& folder)
{
    if (Holds(request, "hang"))
        Hang();
    if (Holds(request, "endless"))
        WriteWithoutEnd(kMarker);
    if (Holds(request, "exit40"))
        std::exit(40);
    if (Holds(request, "crash"))
        std::abort();
    if (Holds(request, "nomarker")) {
        WriteAll("console text without an answer");
        std::exit(5);
    }
    if (Holds(request, "empty")) {
        WriteAll(std::string("console") + kMarker + "{}" + std::string(1, '\0'));
        return;
    }
    const char* answer = execute(request.c_str());
    std::fflush(stdout);
    if (!answer)
        std::exit(40);
    const std::string framed = std::string(kMarker) + answer;
    if (Holds(request, "nonul")) {
        WriteAll(framed);
        std::exit(3);
    }
    if (Holds(request, "pieces"))
        WriteInPieces(framed + std::string(1, '\0'));
    else
        WriteAll(framed + std::string(1, '\0'));
    if (Holds(request, "linger"))
        LingerOnceRead(folder);
}

} // namespace

int main(int argc, char** argv)
{
    std::string library;
    std::string secret;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "-plugin") == 0)
            library = argv[i + 1];
        else if (std::strcmp(argv[i], "-secret") == 0)
            secret = argv[i + 1];
    }
    const std::string program = argv[0];
    const std::string folder = program.substr(0, program.rfind('/'));
    std::ofstream(folder + "/Quillex.runs", std::ios::app) << getpid() << " " << secret << " " << library << "\n";

    const std::string script = ReadScript(folder);
    if (script == "silent")
        Hang();
    if (script == "pending")
        return 212;
    if (script == "crash")
        std::abort();
    if (script == "endless")
        WriteWithoutEnd("{\"status\":\"running\",\"padding\":\"");
    if (script == "child")
        StartOwnChild(folder);
    if (script == "refuse") {
        WriteAll("{\"error\":\"refused\"}");
        return 3;
    }

    const std::string why = PluginFiles::WhyLibraryIsRefused(CUtils::StringUTF8ToWstring(library),
        CUtils::StringUTF8ToWstring(folder));
    if (!why.empty())
        RefuseLibrary(why);
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        RefuseLibrary("it does not load");
    auto execute = reinterpret_cast<ExecuteFunction>(dlsym(handle, "ExecutePlugin"));
    if (!execute)
        RefuseLibrary("it has no ExecutePlugin");

    const std::string hello = "{\"status\":\"running\"}";
    if (script == "pieces")
        WriteInPieces(hello);
    else if (script == "console")
        WriteAll(std::string("starting\n") + kMarker + hello);
    else
        WriteAll(hello);

    if (script == "deaf")
        Hang();
    std::string request;
    while (ReadRequest(request))
        ServeRequest(execute, request, folder);
    return 0;
}
