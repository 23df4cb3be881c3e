/*
 * Encrypts and decrypts signer settings, creates private temporary files and folders, and runs the
 * native signer as a child process. A settings file is written in a fixed order: the path is
 * created first, because the key is derived from its text, then the encrypted bytes go into it. A
 * native signer run passes through decrypting the archive, unzipping, checking the digest and
 * executing, all inside one run folder that is removed on leaving. Settings are fetched through
 * SignerSettings::Read where they are needed, and the methods here pass their results on by return
 * value or through files. Most failures travel as exceptions, while a child that cannot be started
 * is reported through the result's exit code.
 */
#include "Signing/JavaSignerHelper.h"

#include <json/value.h>
#include <json/writer.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>

#include "Config/KXLogger.h"
#include "Crypto/AesContext.h"
#include "Crypto/Pkcs7Padding.h"
#include "Crypto/Sha256.h"
#include "Files/NativePath.h"
#include "Library/utils.h"
#include "Platform/PrivateFiles.h"
#include "Platform/SecureRandom.h"
#include "Signing/OutputProcessor.h"
#include "Signing/SignerChildRun.h"
#include "Signing/SignerSettings.h"
#include "Streams/FileInputStream.h"
#include "Streams/FileOutputStream.h"
#include "Streams/Streams.h"
#include "Text/SecretRedaction.h"

namespace {

const char* const CreateConfigName = "JavaSignerHelper::CreateAndEncryptConfig";
const char* const EncryptToFileName = "JavaSignerHelper::EncryptContentToFile";
const char* const EncryptName = "JavaSignerHelper::AesEncrypt";
const char* const DecryptName = "JavaSignerHelper::AesDecrypt";
const char* const ReadName = "JavaSignerHelper::ReadFromFile";
const char* const DecryptToFileName = "JavaSignerHelper::AesDecryptToFile";
const char* const TempFileName = "JavaSignerHelper::GenerateTempFilename";
const char* const TempFolderName = "JavaSignerHelper::GenerateTempDirname";
const char* const DecompressName = "JavaSignerHelper::DecompressAndRun";
const char* const ExecuteName = "JavaSignerHelper::ExecuteCommand";

const wchar_t* const ArchiveName = L"kxsgnenc.bin";
const wchar_t* const ZipName = L"tmp.zip";
const wchar_t* const PrivateFolderPrefix = L"signing-";

// KeySize counts bytes and KeyBits the same key in bits (16 * 8 = 128), so the two must change
// together. The methods compare a key's length with KeySize before handing KeyBits to mbedtls.
constexpr size_t KeySize = 16;
constexpr unsigned int KeyBits = 128;
constexpr size_t IvSize = 16;
constexpr size_t BlockSize = Pkcs7Padding::BlockSize;
constexpr size_t DigestSize = 32;
// Counts every hash pass, including the first one made outside the loop in DeriveKey. Another
// value gives other keys, so existing settings files would no longer open.
constexpr int DigestRounds = 379;
constexpr int ConfigNameRandomLength = 8;
// Five characters out of 62 give 62^5 = 916,132,832 possible names, so a clash is rare and
// NameAttempts is seldom used up.
constexpr int RunFolderNameLength = 5;
constexpr int TaskFolderNameLength = 8;
constexpr int TaskFileRandomLength = 6;
// Every random character comes from 0-9, a-z and A-Z.
constexpr int AllRandomCharacters = -1;
// Random names are tried this often before a clash counts as a failure.
constexpr int NameAttempts = 16;

// mbedtls and Sha256 work on unsigned char, while the buffers here are strings. The pointer holds
// only as long as the string is neither resized nor destroyed.
const unsigned char* Bytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

unsigned char* Bytes(std::string& text)
{
    return reinterpret_cast<unsigned char*>(text.data());
}

// Returns the 32 raw digest bytes, not hex text; CheckNativeSigner converts them to hex itself
// before comparing.
std::string Sha256Of(const std::string& data)
{
    Sha256 hash;
    std::string digest(DigestSize, '\0');
    hash.Update(Bytes(data), static_cast<unsigned int>(data.size()));
    hash.Finish(Bytes(digest), DigestSize);
    return digest;
}

// Creates a new file or folder under a fresh random name; another random name
// is tried while the names are taken. The path, or nothing on failure.
std::optional<std::wstring> CreateUniquely(const std::function<std::wstring()>& nextName,
    int (*create)(const std::string&), std::wstring& lastPath)
{
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        // Stored before the attempt, so that after a failure the caller can still name the last
        // path tried in its error message.
        lastPath = nextName();
        const int error = create(NativePath(lastPath));
        if (error == 0)
            return lastPath;
        // Only a taken name is worth another try. An error such as a missing permission would meet
        // the next name as well, so the loop ends at once.
        if (error != EEXIST)
            break;
    }
    // Reached after 16 clashes or after the first other error; the caller sees no difference
    // between the two.
    return std::nullopt;
}

// A new private folder: the prefix and a fresh random name of `length` characters.
std::wstring CreateRandomFolder(const std::wstring& prefix, int length)
{
    std::wstring path;
    const std::optional<std::wstring> created = CreateUniquely(
        [&] { return prefix + CUtils::GetRandomASCIIWString(length, AllRandomCharacters); },
        Platform::CreatePrivateFolder, path);
    if (!created)
        throw std::runtime_error("Failed to create temporary directory: " + CUtils::WstringToStringUTF8(path));
    return *created;
}

void WriteNewFile(const std::wstring& path, const std::string& bytes)
{
    // The optional lets the stream be opened in one try block and used in the next, so that
    // opening and writing fail with different messages.
    std::optional<FileOutputStream> output;
    try {
        output.emplace(path, FileOutputStream::ECreateNew);
    } catch (const std::exception&) {
        KX_LOG_AS(false, DecryptToFileName, "Error opening file for writing: {0}", path);
        throw std::runtime_error("Failed to open output file for writing");
    }
    try {
        output->Write(bytes.data(), bytes.size());
        // Closing explicitly inside the try block turns an error raised on closing into the write
        // failure too, before the caller goes on to use the file.
        output->Close();
    } catch (const std::exception&) {
        KX_LOG_AS(false, DecryptToFileName, "Error writing to file: {0}", path);
        throw std::runtime_error("Failed to write to output file");
    }
}

// Serves log messages only. Arguments are joined without quoting, so "a b" looks the same as two
// arguments, and the program is started from the argument list instead. Redaction runs on the
// whole joined line, where an option and its value stand side by side.
std::string JoinedCommandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    return RedactSecrets(line);
}

} // namespace

// The folder is copied but the log name is kept as a bare pointer, so its text must outlive the
// object; DecompressAndRun passes a constant.
RunFolderRemoval::RunFolderRemoval(const std::wstring& folder, const char* logName)
    : m_folder(folder), m_logName(logName)
{
}

RunFolderRemoval::~RunFolderRemoval()
{
    CUtils::RemoveDirectoryKX(m_folder, true, true, false);
    KX_LOG_AS(false, m_logName, "Temporary directory cleaned up: {0}", m_folder);
}

// ---- Settings files ----------------------------------------------------------

std::wstring JavaSignerHelper::CreateAndEncryptConfig(const std::string& tsaUrl, const std::string& tsaUser,
    const std::string& tsaPassword, int remainingStamps, const std::string& sharedSecret)
{
    try {
        Json::Value config(Json::objectValue);
        config["tsaurl"] = tsaUrl;
        config["tsausername"] = tsaUser;
        config["tsapassword"] = tsaPassword;
        config["remaining_stamps"] = remainingStamps;
        config["sharedsecret"] = sharedSecret;
        const std::string text = Json::writeString(Json::StreamWriterBuilder(), config);
        // The path has to exist before anything is encrypted, since EncryptContentToFile derives
        // the key from it.
        const std::wstring path = GenerateTempFilename();
        // GenerateTempFilename has already created the file, so a failed write would leave it
        // behind. The inner handler deletes it and rethrows to the outer one, which logs the
        // error.
        try {
            EncryptContentToFile(text, path);
        } catch (...) {
            CUtils::DeleteFileKX(path);
            throw;
        }
        KX_LOG_AS(false, CreateConfigName, "CreateAndEncryptConfig finished");
        return path;
    } catch (const std::exception& error) {
        KX_LOG_AS(false, CreateConfigName, "CreateAndEncryptConfig encountered an error: {0}", error.what());
        throw;
    }
}

void JavaSignerHelper::EncryptContentToFile(const std::string& text, const std::wstring& path)
{
    try {
        // The key depends on the exact path text, not on the file it leads to: a relative and an
        // absolute spelling of one path give different keys.
        const std::string bytes = AesEncrypt(text, DeriveKey(CUtils::WstringToStringUTF8(path)));
        if (!CUtils::WriteBytesToFile(path, bytes, false))
            throw std::runtime_error("Failed to write encrypted content to file.");
        KX_LOG_AS(false, EncryptToFileName, "EncryptContentToFile successfully wrote to file: {0}", path);
    } catch (const std::exception& error) {
        KX_LOG_AS(false, EncryptToFileName, "EncryptContentToFile encountered an error: {0}", error.what());
        throw;
    }
}

std::string JavaSignerHelper::DecryptFileToString(const std::wstring& path)
{
    // The path must be spelled as it was when the file was written. Another spelling yields
    // another key, which normally surfaces as the padding error in AesDecrypt.
    const std::string bytes = ReadFromFile(path);
    return AesDecrypt(bytes, DeriveKey(CUtils::WstringToStringUTF8(path)));
}

std::string JavaSignerHelper::DeriveKey(const std::string& text)
{
    std::string material = text;
    // Only the low byte of each pepper character enters the key material, so U+0141 contributes
    // 0x41. Both writing and reading rely on this reduction staying the same.
    for (wchar_t character : SignerSettings::Read().pepper)
        material += static_cast<char>(character & 0xFF);
    std::string digest = Sha256Of(material);
    // Starts at 1 because the digest above is already the first pass: 378 passes follow, 379 in
    // all, each over the previous 32 raw bytes.
    for (int round = 1; round < DigestRounds; ++round)
        digest = Sha256Of(digest);
    // AES-128 takes 16 bytes, so the first half of the 32-byte digest becomes the key and the rest
    // is dropped.
    return digest.substr(0, KeySize);
}

std::string JavaSignerHelper::AesEncrypt(const std::string& plainText, const std::string& key)
{
    KX_LOG_AS(false, EncryptName, "AesEncrypt called with plainText size: {0}", plainText.size());
    // A fresh random IV for every call makes equal texts encrypt to different bytes, even under
    // the same key.
    std::string iv(IvSize, '\0');
    Platform::SecureRandomBytes(iv.data(), iv.size());
    AesContext aes;
    // The length is tested first because mbedtls reads 16 bytes from the pointer whatever the
    // string holds; a shorter key would be read past its end.
    if (key.size() != KeySize || mbedtls_aes_setkey_enc(aes.Get(), Bytes(key), KeyBits) != 0)
        throw std::runtime_error("Failed to set AES encryption key");
    // PKCS#7 adds between 1 and 16 bytes, a full block when the text already fits: 20 bytes become
    // 32, and 16 bytes also become 32. CBC needs this whole number of blocks.
    std::string padded = Pkcs7Padding::Pad(plainText);
    std::string cipher(padded.size(), '\0');
    // mbedtls overwrites the IV buffer while chaining, so it works on a copy; the original is
    // still needed for the output.
    std::string chain = iv;
    if (mbedtls_aes_crypt_cbc(aes.Get(), MBEDTLS_AES_ENCRYPT, padded.size(), Bytes(chain), Bytes(padded),
            Bytes(cipher))
        != 0)
        throw std::runtime_error("AES CBC encryption failed");
    // The IV goes in front in the clear, where AesDecrypt expects it. A text of 20 bytes gives 16
    // + 32 = 48 bytes.
    const std::string output = iv + cipher;
    KX_LOG_AS(false, EncryptName, "AesEncrypt completed, output size: {0}", output.size());
    return output;
}

std::string JavaSignerHelper::AesDecrypt(const std::string& cipherText, const std::string& key)
{
    KX_LOG_AS(false, DecryptName, "AesDecrypt called with cipherText size: {0}", cipherText.size());
    // Must come before the subtraction below, which is unsigned and would wrap to a huge length
    // for input under 16 bytes.
    if (cipherText.size() < IvSize)
        throw std::runtime_error("CipherText is too small to contain an IV");
    const size_t length = cipherText.size() - IvSize;
    // Padded text is never empty, so at least one whole block must follow the IV: 48 bytes leave
    // 32 and pass, 16 leave 0 and fail. The message is the same as for bad padding further down.
    if (length == 0 || length % BlockSize != 0)
        throw std::runtime_error("Invalid PKCS#7 padding");
    AesContext aes;
    if (key.size() != KeySize || mbedtls_aes_setkey_dec(aes.Get(), Bytes(key), KeyBits) != 0)
        throw std::runtime_error("Failed to set AES decryption key");
    // Takes a copy of the leading IV, because mbedtls changes this buffer and the input is const.
    std::string chain = cipherText.substr(0, IvSize);
    std::string plain(length, '\0');
    if (mbedtls_aes_crypt_cbc(aes.Get(), MBEDTLS_AES_DECRYPT, length, Bytes(chain), Bytes(cipherText) + IvSize,
            Bytes(plain))
        != 0)
        throw std::runtime_error("AES CBC decryption failed");
    // Strips the padding from the buffer itself, so the size logged and returned afterwards is
    // that of the text alone.
    if (!Pkcs7Padding::Unpad(plain))
        throw std::runtime_error("Invalid PKCS#7 padding");
    KX_LOG_AS(false, DecryptName, "AesDecrypt completed, output size: {0}", plain.size());
    return plain;
}

// Loads the whole file into memory. It serves settings files, the archive and the executable
// alike, so the result is raw bytes that may contain zeros; go by its size.
std::string JavaSignerHelper::ReadFromFile(const std::wstring& path)
{
    KX_LOG_AS(false, ReadName, "ReadFromFile called with filename: {0}", path);
    FileInputStream input(path);
    const std::string bytes = Streams::ReadStream(input);
    KX_LOG_AS(false, ReadName, "ReadFromFile completed, read size: {0}", bytes.size());
    return bytes;
}

void JavaSignerHelper::AesDecryptToFile(const std::string& cipherText, const std::string& key,
    const std::wstring& outputPath)
{
    KX_LOG_AS(false, DecryptToFileName, "AesDecryptToFile called with outputFilePath: {0}, cipherText size: {1}",
        outputPath, cipherText.size());
    // This format carries no IV, so the blocks start at the first byte and the entire length must
    // be a multiple of 16.
    if (cipherText.empty() || cipherText.size() % BlockSize != 0)
        throw std::runtime_error("Invalid padding length during AES decryption.");
    AesContext aes;
    // A key of the wrong length is given mbedtls's own error code, so it is reported through the
    // same message as a failure inside the library.
    int result = key.size() == KeySize ? mbedtls_aes_setkey_dec(aes.Get(), Bytes(key), KeyBits)
                                       : MBEDTLS_ERR_AES_INVALID_KEY_LENGTH;
    if (result != 0)
        throw std::runtime_error("mbedtls_aes_setkey_dec failed with error code: " + std::to_string(result));
    std::string plain(cipherText.size(), '\0');
    // The ECB call handles exactly one block, so the loop steps through them: 48 bytes are
    // decrypted at offsets 0, 16 and 32.
    for (size_t offset = 0; offset < cipherText.size(); offset += BlockSize) {
        result = mbedtls_aes_crypt_ecb(aes.Get(), MBEDTLS_AES_DECRYPT, Bytes(cipherText) + offset,
            Bytes(plain) + offset);
        if (result != 0)
            throw std::runtime_error("mbedtls_aes_crypt_ecb failed with error code: " + std::to_string(result));
    }
    // Checked before the file is created, so bad padding leaves no output file behind.
    if (!Pkcs7Padding::Unpad(plain))
        throw std::runtime_error("Invalid padding length during AES decryption.");
    WriteNewFile(outputPath, plain);
    KX_LOG_AS(false, DecryptToFileName, "AesDecryptToFile completed, output file size: {0}", plain.size());
}

// ---- Private files -----------------------------------------------------------

std::wstring JavaSignerHelper::PrivateFolder()
{
    const std::wstring temp = CUtils::GetTempPathKX();
    if (temp.empty())
        throw std::runtime_error("Failed to retrieve temporary path.");
    // Nothing is inserted between the two parts, so the temporary path has to end with its
    // separator. User 1000 gets a folder named "signing-1000".
    const std::wstring folder = temp + PrivateFolderPrefix + std::to_wstring(Platform::CurrentUserId());
    // Returns a description of what is wrong, and an empty text means the folder may be used. The
    // check is repeated for every new file or folder, as each creating method calls PrivateFolder.
    const std::string problem = Platform::EnsurePrivateFolder(NativePath(folder));
    if (!problem.empty())
        throw std::runtime_error("Signing folder refused: " + CUtils::WstringToStringUTF8(folder) + " " + problem);
    return folder;
}

std::wstring JavaSignerHelper::GenerateTempFilename()
{
    try {
        // For process 4321 the name becomes "tempfile_4321_", 8 random characters and ".tmp".
        const std::wstring prefix = PrivateFolder() + CUtils::GetPathSeparatorW() + L"tempfile_"
            + std::to_wstring(CUtils::GetCurrentProcessID()) + L"_";
        std::wstring path;
        // The file is created here, not just named, which reserves the path. The caller then owns
        // it and has to delete it.
        const std::optional<std::wstring> created = CreateUniquely(
            [&] { return prefix + CUtils::GetRandomASCIIWString(ConfigNameRandomLength, AllRandomCharacters) + L".tmp"; },
            Platform::CreatePrivateFile, path);
        if (!created)
            throw std::runtime_error("Failed to create temporary file: " + CUtils::WstringToStringUTF8(path));
        return *created;
    } catch (const std::exception& error) {
        KX_LOG_AS(false, TempFileName, "GenerateTempFilename encountered an error: {0}", error.what());
        throw;
    }
}

std::wstring JavaSignerHelper::GenerateTempDirname()
{
    // The path comes back without a trailing separator, unlike that of CreateTaskFolder, so
    // DecompressAndRun adds one before each file name.
    const std::wstring folder = CreateRandomFolder(PrivateFolder() + CUtils::GetPathSeparatorW(), RunFolderNameLength);
    KX_LOG_AS(false, TempFolderName, "Generated tempDirname: {0}", folder);
    return folder;
}

std::wstring JavaSignerHelper::CreateTaskFolder()
{
    const std::wstring separator = CUtils::GetPathSeparatorW();
    // The separator is appended only after the folder exists, and CreateTaskFile depends on it
    // being there.
    return CreateRandomFolder(PrivateFolder() + separator, TaskFolderNameLength) + separator;
}

std::wstring JavaSignerHelper::CreateTaskFile(const std::wstring& folder)
{
    std::wstring path;
    const std::optional<std::wstring> created = CreateUniquely(
        [&] {
            // The name is attached directly to the folder text, so a folder without its trailing
            // separator would put the file beside it rather than inside.
            return folder + L"sgncfg_" + CUtils::GetRandomASCIIWString(TaskFileRandomLength, AllRandomCharacters)
                + L".bin";
        },
        Platform::CreatePrivateFile, path);
    if (!created)
        throw std::runtime_error("Failed to create temporary file: " + CUtils::WstringToStringUTF8(path));
    return *created;
}

// ---- The native signer -------------------------------------------------------

int JavaSignerHelper::DecompressAndRun(NativeSignerParameters& parameters, ISignerProgressListener* listener)
{
    KX_LOG_AS(false, DecompressName, "DecompressAndRun called");
    try {
        const std::wstring folder = GenerateTempDirname();
        // Declared straight after the folder is created, so every later step is covered, including
        // one that throws. On an exception the folder is removed before the handler below logs the
        // error.
        RunFolderRemoval removal(folder, DecompressName);
        const std::wstring separator = CUtils::GetPathSeparatorW();
        const std::wstring zipPath = folder + separator + ZipName;
        // The zip is written into the run folder itself, so the removal takes it away together
        // with the unpacked files.
        DecryptArchiveToZip(CUtils::GetModuleDirPath() + separator + ArchiveName, zipPath);
        KX_LOG_AS(false, DecompressName, "Decrypted zip file path: {0}", zipPath);
        UnzipArchive(zipPath, folder);
        KX_LOG_AS(false, DecompressName, "Decompressed zip to temp directory: {0}", folder);
        const std::wstring executable = folder + separator + JavaSignerHelper::NativeSignerName;
        // Has to stand between unpacking and running: it compares the digest of the unpacked file
        // and only then gives it the right to execute.
        CheckNativeSigner(executable);
        const int result = RunNativeSigner(executable, folder, parameters, listener);
        KX_LOG_AS(false, DecompressName, "Execution result: {0}", result);
        return result;
    } catch (const std::exception& error) {
        KX_LOG_AS(false, DecompressName, "DecompressAndRun encountered an error: {0}", error.what());
        throw;
    }
}

void JavaSignerHelper::DecryptArchiveToZip(const std::wstring& archivePath, const std::wstring& zipPath)
{
    const std::string key = SignerSettings::Read().archiveKey;
    // AesDecryptToFile wants 16 raw bytes, so the 32 hex digits of the setting must already be
    // decoded in archiveKey. An empty key stops the run before the archive is read.
    if (key.empty())
        throw std::runtime_error("The setting signer_archive_key is not 32 hex digits");
    AesDecryptToFile(ReadFromFile(archivePath), key, zipPath);
}

void JavaSignerHelper::UnzipArchive(const std::wstring& zipPath, const std::wstring& folder)
{
    // The unzip call reports failure by its return value; it becomes an exception here so that
    // DecompressAndRun cannot go on to a missing executable.
    if (!CUtils::UnzipFile(zipPath, folder, false))
        throw std::runtime_error("Failed to decompress zip file: " + CUtils::WstringToStringUTF8(zipPath));
}

void JavaSignerHelper::CheckNativeSigner(const std::wstring& executable)
{
    const std::string expected = SignerSettings::Read().nativeSignerSha256;
    // A missing digest refuses the run instead of skipping the comparison.
    if (expected.empty())
        throw std::runtime_error("Native signer not run: no digest configured (native_signer_sha256)");
    // The digest is compared as 64 lower-case hex characters. Only the computed side is lowered
    // here, so the configured value has to arrive in lower case.
    if (CUtils::ToLowerCase(CUtils::StringToHex(Sha256Of(ReadFromFile(executable)))) != expected)
        throw std::runtime_error("Native signer not run: digest mismatch");
    // Unpacked members carry no mode: the checked file is made runnable for us alone.
    if (!Platform::MakeOwnerExecutable(NativePath(executable)))
        throw std::runtime_error("Native signer not run: it cannot be made executable");
}

int JavaSignerHelper::RunNativeSigner(const std::wstring& executable, const std::wstring& /*tempFolder*/,
    const NativeSignerParameters& parameters, ISignerProgressListener* listener)
{
    // Only the exit code is passed on. Progress has reached the listener during the run, while the
    // output, the file count and the stopped flag of the result end here.
    return ExecuteCommand(NativeSignerArguments(executable, parameters), false, listener).exitCode;
}

CommandResult JavaSignerHelper::ExecuteCommand(const std::vector<std::wstring>& arguments, bool /*hideWindow*/,
    ISignerProgressListener* listener)
{
    std::vector<std::string> narrow;
    for (const std::wstring& argument : arguments)
        narrow.push_back(CUtils::WstringToStringUTF8(argument));
    const std::string commandLine = JoinedCommandLine(narrow);

    SignerChildRun run(ExecuteName, SignerSettings::Read().timeoutSeconds);
    if (!run.CreatePipe()) {
        KX_LOG_AS(false, ExecuteName, "Failed to create pipe for command execution.");
        // The default result carries exit code -1, so the caller must test the code; no exception
        // marks a program that did not start.
        return {};
    }
    if (!run.Start(narrow)) {
        KX_LOG_AS(false, ExecuteName, "Failed to create process for command: {0}", commandLine);
        return {};
    }
    OutputProcessor processor(listener);
    CommandResult result;
    // Output is fed to the processor in chunks as it arrives, and each call adds to the count. The
    // lambda refers to the processor and the result, so both are declared before it and outlive
    // the call.
    const std::optional<int> exitCode = run.Finish(
        [&](const char* data, size_t size) { result.signedFiles += processor.Feed(data, size); });
    if (!exitCode)
        KX_LOG_AS(false, ExecuteName, "Failed to get exit code for command: {0}", commandLine);
    // An exit code that could not be collected becomes -1 rather than 0, and the output gathered
    // so far is still returned.
    result.exitCode = exitCode.value_or(CommandResult::NoExitCode);
    result.stopped = run.Stopped();
    // Finalize can still add signed files, so it runs once the output has ended and before the
    // text and the file lists are taken from the processor.
    result.signedFiles += processor.Finalize();
    result.output = processor.GetOutput();
    KX_LOG_AS(false, ExecuteName, "Command output: {0}", result.output);
    KX_LOG_AS(false, ExecuteName, "Command exit code: {0}", result.exitCode);
    LogAndShowSigningResults(processor.GetSignedFiles(), processor.GetUnsignedFiles());
    return result;
}
