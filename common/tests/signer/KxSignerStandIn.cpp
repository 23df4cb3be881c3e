// The stand-in for the maker's native signer "kxsigner_win.exe", built with the
// tests under that file name and packed by them into the signer archive. It reads
// its settings file as the real signer must, so it checks the library's format on
// its own (SHA-256 key derivation and AES-128-CBC with mbed TLS, not the library).
//
// Beside itself it finds "kxsigner_script.json":
//   "record"      file to write {"pid", "arguments", "config" or "configError"} to
//                 (appears whole: written beside it and renamed)
//   "lines"       lines to print, joined by "\n" without a final line feed; a line
//                 that begins with "stderr:" goes to standard error without it
//   "waitFor"     file whose appearance releases the program (checked every 10 ms,
//                 at most "waitLimitMs", default 60000)
//   "exit"        the exit code (default 0)
//   "pepper"      the key-derivation pepper, when not the built-in one
// It never prints the configuration or any part of it.
#include <mbedtls/aes.h>
#include <mbedtls/md.h>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

const char* const ScriptName = "kxsigner_script.json";
const char* const BuiltInPepper = "Kx7pEpp3rS1gnR5";
const char* const ErrorPrefix = "stderr:";
constexpr int DigestRounds = 379;
constexpr size_t BlockSize = 16;
constexpr int ScriptUnreadable = 70;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Sha256(const std::string& data)
{
    unsigned char digest[32];
    mbedtls_md(mbedtls_md_info_from_type(MBEDTLS_MD_SHA256), reinterpret_cast<const unsigned char*>(data.data()),
        data.size(), digest);
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

std::string Key(const std::string& path, const std::string& pepper)
{
    std::string digest = Sha256(path + pepper);
    for (int round = 1; round < DigestRounds; ++round)
        digest = Sha256(digest);
    return digest.substr(0, 16);
}

// The settings file's JSON text; throws with a reason when it cannot be read.
std::string DecryptConfig(const std::string& path, const std::string& pepper)
{
    const std::string bytes = ReadFile(path);
    if (bytes.size() < 2 * BlockSize || bytes.size() % BlockSize != 0)
        throw std::runtime_error("not whole blocks");
    const std::string key = Key(path, pepper);
    mbedtls_aes_context aes;
    mbedtls_aes_init(&aes);
    mbedtls_aes_setkey_dec(&aes, reinterpret_cast<const unsigned char*>(key.data()), 128);
    unsigned char iv[BlockSize];
    std::copy(bytes.begin(), bytes.begin() + BlockSize, iv);
    std::string plain(bytes.size() - BlockSize, '\0');
    mbedtls_aes_crypt_cbc(&aes, MBEDTLS_AES_DECRYPT, plain.size(), iv,
        reinterpret_cast<const unsigned char*>(bytes.data()) + BlockSize, reinterpret_cast<unsigned char*>(plain.data()));
    mbedtls_aes_free(&aes);
    const size_t pad = static_cast<unsigned char>(plain.back());
    if (pad == 0 || pad > BlockSize)
        throw std::runtime_error("bad padding");
    for (size_t i = 0; i < pad; ++i) {
        if (static_cast<unsigned char>(plain[plain.size() - 1 - i]) != pad)
            throw std::runtime_error("bad padding");
    }
    plain.resize(plain.size() - pad);
    return plain;
}

std::string ConfigPath(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--config")
            return argv[i + 1];
    }
    return {};
}

void WriteRecord(const std::string& path, int argc, char** argv, const std::string& pepper)
{
    Json::Value record(Json::objectValue);
    record["pid"] = static_cast<Json::Int64>(getpid());
    record["arguments"] = Json::Value(Json::arrayValue);
    for (int i = 1; i < argc; ++i)
        record["arguments"].append(argv[i]);
    try {
        record["config"] = DecryptConfig(ConfigPath(argc, argv), pepper);
    } catch (const std::exception& error) {
        record["configError"] = error.what();
    }
    const std::string temporary = path + ".part";
    std::ofstream(temporary, std::ios::binary) << Json::writeString(Json::StreamWriterBuilder(), record);
    std::filesystem::rename(temporary, path);
}

void Print(const Json::Value& lines)
{
    for (Json::ArrayIndex i = 0; i < lines.size(); ++i) {
        std::string line = lines[i].asString();
        int descriptor = STDOUT_FILENO;
        if (line.rfind(ErrorPrefix, 0) == 0) {
            line.erase(0, std::string(ErrorPrefix).size());
            descriptor = STDERR_FILENO;
        }
        if (i + 1 < lines.size())
            line += '\n';
        if (write(descriptor, line.data(), line.size()) < 0)
            return;
    }
}

void WaitFor(const std::string& path, int limitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    Json::Value script;
    std::string errors;
    const std::string text = ReadFile(self.parent_path() / ScriptName);
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    if (!reader->parse(text.data(), text.data() + text.size(), &script, &errors) || !script.isObject())
        return ScriptUnreadable;
    const std::string pepper = script.get("pepper", BuiltInPepper).asString();
    if (script.isMember("record"))
        WriteRecord(script["record"].asString(), argc, argv, pepper);
    Print(script["lines"]);
    if (script.isMember("waitFor"))
        WaitFor(script["waitFor"].asString(), script.get("waitLimitMs", 60000).asInt());
    return script.get("exit", 0).asInt();
}
