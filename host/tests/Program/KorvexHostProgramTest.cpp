// korvex-host as a person runs it: it starts with the add-ons beside it and the
// sample project, runs until it is told to stop, and then unloads everything.
#include <gmock/gmock.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

using testing::HasSubstr;

// POSIX leaves this declaration to the program. It is passed on below so that the child gets the
// test's own environment.
extern char** environ;

namespace {

// The program with its standard output and error on pipes.
class HostProgram {
public:
    // Starts the program at once. The arguments are taken by value because the program's path is
    // put in front of them and argv points into their buffers.
    explicit HostProgram(std::vector<std::string> arguments)
    {
        int out[2];
        int err[2];
        EXPECT_EQ(pipe(out), 0);
        EXPECT_EQ(pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These run in the child: the write ends of the pipes become its descriptors 1 and 2.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        arguments.insert(arguments.begin(), KORVEX_HOST_PROGRAM);
        // Filled only after the insertion above, which could move the strings and leave the
        // pointers dangling. The closing null marks the end of the list for posix_spawn.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its copies of the write ends, or the reads in Stop would never
        // see the end of the pipes.
        close(out[1]);
        close(err[1]);
        m_out = out[0];
        m_err = err[0];
    }

    // Closes the read ends only; the child is ended and reaped by Stop, which a test calls once
    // per program.
    ~HostProgram()
    {
        close(m_out);
        close(m_err);
    }

    // Reads standard error until it holds the text or the bound passes.
    bool WaitForError(const std::string& text, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        // One deadline covers the whole wait, so a program that keeps printing other text cannot
        // extend it.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        // The search covers all the text gathered so far, so a message split between two reads is
        // still found.
        while (m_errText.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{m_err, POLLIN, 0};
            // Fails when the time is used up, when poll times out or fails, or when the pipe has
            // ended because the program exited early.
            if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0 || !ReadSome(m_err, m_errText))
                return false;
        }
        return true;
    }

    // Sends the signal, reads both pipes to their end and answers the exit status.
    int Stop(int signal)
    {
        // Signal 0 sends nothing and is for runs that end by themselves, such as --help or a
        // refused argument.
        if (signal != 0)
            kill(m_pid, signal);
        // Both pipes are drained before waitpid, because a child blocked on a full pipe would
        // never exit.
        while (ReadSome(m_out, m_outText)) {
        }
        while (ReadSome(m_err, m_errText)) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        // A death by signal is told apart from an exit code in the manner of shells: SIGTERM, 15,
        // would give 143, so the tests that expect 0 or 5 fail on it.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& Out() const { return m_outText; }
    const std::string& Err() const { return m_errText; }

private:
    // False stands for the end of the pipe as well as for a read error.
    static bool ReadSome(int fd, std::string& text)
    {
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_outText;
    std::string m_errText;
};

} // namespace

TEST(KorvexHostProgram, RunsTheSampleProjectWithBothAddonsUntilItIsEnded)
{
    HostProgram program({"--dump"});
    // The signal is sent only after this prompt, so it meets a host that has finished starting.
    ASSERT_TRUE(program.WaitForError("press Ctrl-C to stop")) << program.Err();
    EXPECT_EQ(program.Stop(SIGTERM), 0) << program.Err();
    EXPECT_THAT(program.Err(), HasSubstr("initialised KorvexBase (0)"));
    EXPECT_THAT(program.Err(), HasSubstr("initialised KorvexTools (0)"));
    EXPECT_THAT(program.Err(), testing::Not(HasSubstr("KorvexTestAddon"))) << "the host's own add-ons stay out";
    EXPECT_THAT(program.Err(), testing::Not(HasSubstr("KorvexFakeBase")));
    EXPECT_THAT(program.Err(), testing::Not(HasSubstr("off the main thread")));
    // The whole of standard output has to parse as the dump. It is complete only because Stop has
    // read the pipe to its end.
    Json::Value project;
    std::string errors;
    std::istringstream dump(program.Out());
    ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), dump, &project, &errors)) << errors;
    EXPECT_GE(project["elements"].size(), 8u);
    EXPECT_EQ(project["attributes"]["composite"][0]["name"].asString(), "External wall ETICS 300+160");
}

TEST(KorvexHostProgram, ListsItsOptionsAndRefusesAProjectItCannotReadAndUnknownArguments)
{
    const char* const options[] = {"--addons", "--project", "--open-web-interface", "--choose-menu", "--save-folder",
        "--pick-point", "--tools-first", "--dump", "--dump-to", "--help"};
    HostProgram help({"--help"});
    EXPECT_EQ(help.Stop(0), 0);
    for (const char* option : options)
        EXPECT_THAT(help.Out(), HasSubstr(option));

    HostProgram missing({"--project", "/nonexistent/project.json"});
    EXPECT_EQ(missing.Stop(0), 1);
    EXPECT_THAT(missing.Err(), HasSubstr("korvex-host: cannot read /nonexistent/project.json"));

    // Wrong usage ends with 2 and the list of options, unlike the unreadable project above, whose
    // command line is well formed and ends with 1. The rows cover an unknown option, a missing
    // value, a point with one or three coordinates or with a letter, and a malformed menu choice.
    const std::vector<std::vector<std::string>> refused = {
        {"--fast"}, {"--project"}, {"--pick-point", "3"}, {"--pick-point", "1,2,3"}, {"--pick-point", "x,2"}, {"--choose-menu", "menu"}};
    for (const std::vector<std::string>& arguments : refused) {
        HostProgram program(arguments);
        EXPECT_EQ(program.Stop(0), 2) << arguments[0];
        EXPECT_THAT(program.Err(), HasSubstr("usage: korvex-host"));
        EXPECT_THAT(program.Err(), HasSubstr("--open-web-interface")) << "the list of options";
    }
}

TEST(KorvexHostProgram, ADumpFileItCannotWriteEndsItWithItsOwnExitCode)
{
    // The unwritable path does not prevent the start: the prompt still comes, and the failure
    // shows as code 5 once the host is told to stop.
    HostProgram program({"--dump-to", "/nonexistent/folder/dump.json"});
    ASSERT_TRUE(program.WaitForError("press Ctrl-C to stop")) << program.Err();
    EXPECT_EQ(program.Stop(SIGTERM), 5) << program.Err();
    EXPECT_THAT(program.Err(), HasSubstr("korvex-host: could not write /nonexistent/folder/dump.json: "));
}
