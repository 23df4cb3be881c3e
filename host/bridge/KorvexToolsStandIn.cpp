// The stand-in for the bridge program "Korvex Tools.exe". It reads the command
// line the add-on gives, and the access token from its environment
// (KORVEX_ACCESS_TOKEN; the pair token=[...] when that is not set), and talks to the add-on's route "cef" as the real bridge
// does: it reports its window and its cookie-store password, then long-polls for
// events until the add-on asks it to exit, goes away or no longer admits its
// token. It answers "--get-password" by writing the password file.
//
// Where the real bridge shows the web interface, the stand-in prints one line on
// standard output that tells a person how to reach the add-on's web API: its
// address, the access token and the header that carries it (AccessLine).
//
// The tests script it through the environment.
// KORVEX_BRIDGE_STANDIN: words separated by commas.
//   With --get-password (writes the password file named by --output=):
//     late      waits 1.5 s first        short  writes an empty file
//     never     writes nothing           link   plants a symbolic link instead
//     open      writes a file readable by everyone
//     long      writes a password of 1 MB
//     child     first starts a program of its own ("sleep 100004", recorded as
//               "child <pid>"), which runs on until it is ended
//   Otherwise:
//     early      exits at once (code 3)
//     zerowindow reports the window "0"  nohandles  reports no window
//     cookies    sends two cookies first
//     ignoreexit keeps polling after "exit" (and never reports its end)
// KORVEX_BRIDGE_STANDIN_RECORD: a file to which every run appends lines that begin
// with its process id: "run", "arg <argument>" for each argument, "token <token>"
// for the token it was handed and "event <body>" for each event received.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* Password = "stand-in cookie store password";
// Far longer than any cookie store takes.
constexpr size_t LongPasswordBytes = 1 << 20;
constexpr const char* FakeWindow = "4660";
constexpr const char* TokenHeader = "X-Korvex-Access-Token";

std::set<std::string> Script()
{
    std::set<std::string> words;
    const char* text = std::getenv("KORVEX_BRIDGE_STANDIN");
    std::stringstream stream(text ? text : "");
    std::string word;
    while (std::getline(stream, word, ','))
        words.insert(word);
    return words;
}

void Record(const std::string& line)
{
    const char* path = std::getenv("KORVEX_BRIDGE_STANDIN_RECORD");
    if (path == nullptr || *path == '\0')
        return;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << getpid() << " " << line << "\n";
}

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Writes the file under a temporary name and renames it, so that a reader never
// sees it half written.
int WritePasswordFile(const std::string& path, const std::string& content, mode_t mode)
{
    const std::string temporary = path + ".part";
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0)
        return 1;
    const bool written = write(file, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    fchmod(file, mode);
    close(file);
    return written && rename(temporary.c_str(), path.c_str()) == 0 ? 0 : 1;
}

void StartOwnProgram()
{
    const pid_t child = fork();
    if (child == 0) {
        execlp("sleep", "sleep", "100004", static_cast<char*>(nullptr));
        _exit(127);
    }
    Record("child " + std::to_string(child));
}

int PasswordRun(const std::vector<std::string>& arguments, const std::set<std::string>& script)
{
    if (script.count("child"))
        StartOwnProgram();
    std::string output;
    for (const std::string& argument : arguments) {
        if (argument.rfind("--output=", 0) == 0)
            output = argument.substr(9);
    }
    if (output.empty())
        return 2;
    if (script.count("never")) {
        Pause(30000);
        return 0;
    }
    if (script.count("late"))
        Pause(1500);
    if (script.count("link")) {
        // The link points out of the private folder, as a planted one would.
        const std::string folder = output.substr(0, output.rfind('/'));
        const std::string target = folder.substr(0, folder.rfind('/')) + "/planted-target";
        WritePasswordFile(target, Password, 0600);
        return symlink(target.c_str(), output.c_str()) == 0 ? 0 : 1;
    }
    std::string content = script.count("short") ? std::string() : std::string(Password);
    if (script.count("long"))
        content = std::string(LongPasswordBytes, 'p');
    return WritePasswordFile(output, content, script.count("open") ? 0644 : 0600);
}

// The value of the pair key=[value] among the arguments.
std::string Pair(const std::vector<std::string>& arguments, const std::string& key)
{
    const std::string prefix = key + "=[";
    for (const std::string& argument : arguments) {
        if (argument.rfind(prefix, 0) == 0 && argument.size() > prefix.size() && argument.back() == ']')
            return argument.substr(prefix.size(), argument.size() - prefix.size() - 1);
    }
    return std::string();
}

// The access token: handed over in the environment, which other users cannot
// read; an older add-on gave it on the command line.
std::string AccessToken(const std::vector<std::string>& arguments)
{
    const char* token = std::getenv("KORVEX_ACCESS_TOKEN");
    return token != nullptr ? std::string(token) : Pair(arguments, "token");
}

struct Answer {
    int status = 0;
    std::string body;
};

class Channel {
public:
    Channel(int port, std::string token) : m_port(port), m_token(std::move(token)) {}

    // One request on a connection of its own; status 0 when the add-on is gone.
    Answer Send(const std::string& command, const std::string& contentType = std::string(),
        const std::string& body = std::string()) const
    {
        Answer answer;
        const int connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connection < 0 || connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (connection >= 0)
                close(connection);
            return answer;
        }
        std::string request = std::string(body.empty() ? "GET" : "POST") + " /cef HTTP/1.1\r\nHost: localhost:" +
            std::to_string(m_port) + "\r\nX-Korvex-CEF-Command: " + command + "\r\n" + TokenHeader + ": " +
            m_token + "\r\nConnection: close\r\n";
        if (!body.empty())
            request += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        if (write(connection, request.data(), request.size()) == static_cast<ssize_t>(request.size()))
            answer = Read(connection);
        close(connection);
        return answer;
    }

private:
    static Answer Read(int connection)
    {
        std::string received;
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(connection, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(count));
        Answer answer;
        const size_t head = received.find("\r\n\r\n");
        if (received.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos)
            return answer;
        answer.status = std::atoi(received.c_str() + 9);
        answer.body = received.substr(head + 4);
        return answer;
    }

    int m_port;
    std::string m_token;
};

std::string Form(const std::vector<std::pair<std::string, std::string>>& parts, std::string& contentType)
{
    const std::string boundary = "standin-boundary-7f3a";
    std::string body;
    for (const auto& [name, value] : parts)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    body += "--" + boundary + "--\r\n";
    contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

// The one line a person needs to reach the web API as the web interface does,
// written at once (standard output may be a file or a pipe).
void AnnounceAccess(const std::string& port, const std::string& token)
{
    const std::string line = "Korvex Tools web API: http://127.0.0.1:" + port + "/ - access token " + token +
        ", sent in the header \"" + TokenHeader + ": " + token + "\" of every request\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

int BridgeRun(const std::vector<std::string>& arguments, const std::set<std::string>& script)
{
    if (script.count("early"))
        return 3;
    const std::string token = AccessToken(arguments);
    Record("token " + token);
    const Channel channel(std::atoi(Pair(arguments, "port").c_str()), token);
    if (script.count("cookies"))
        channel.Send("IPC_COOKIES", "text/plain", "http://cookies.example/\nfirst=1\n\nsecond=2\n");
    if (!script.count("nohandles")) {
        std::string type;
        const std::string form =
            Form({{"window_handle", script.count("zerowindow") ? "0" : FakeWindow}, {"storage_password", Password}}, type);
        channel.Send("IPC_HANDLES", type, form);
    }
    AnnounceAccess(Pair(arguments, "port"), token);
    for (;;) {
        const Answer answer = channel.Send("IPC_LISTEN");
        // The add-on is gone, or its port now belongs to a server that does not know our token.
        if (answer.status == 0 || answer.status == 401 || answer.status == 403)
            return 2;
        if (answer.body == "KeepAlive")
            continue;
        Record("event " + answer.body);
        if (answer.body.find("event=exit") != std::string::npos && !script.count("ignoreexit")) {
            channel.Send("IPC_CEF_FINISHED");
            return 0;
        }
        if (answer.status != 200)
            Pause(100);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Record("run");
    for (const std::string& argument : arguments)
        Record("arg " + argument);
    const std::set<std::string> script = Script();
    for (const std::string& argument : arguments) {
        if (argument == "--get-password")
            return PasswordRun(arguments, script);
    }
    return BridgeRun(arguments, script);
}
