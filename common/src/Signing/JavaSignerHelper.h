#pragma once
// How the library hands work to the outside signer tools.
//
// Settings files (the native signer's configuration, the Java signer's task
// file): 16 random bytes of IV, then the AES-128-CBC encryption of the UTF-8 JSON
// text with PKCS#7 padding, under a key derived from the path text the file is
// written under (DeriveKey), so a file only opens under its own path.
//
// Private files: the configuration file and the folder in which the native signer
// is unpacked live in "signing-<uid>" in the library's temporary folder, a folder
// of mode 0700 that is refused when it is a link, belongs to someone else or is
// open to others. The configuration file is made exclusively with mode 0600 under
// a random name; each run gets a new folder of mode 0700.
//
// The native signer "kxsigner_win.exe" is unpacked for each run from the
// encrypted archive "kxsgnenc.bin" in the module folder (a zip, PKCS#7-padded and
// AES-128-ECB encrypted under the setting signer_archive_key) and runs only when
// its SHA-256 equals the setting native_signer_sha256. Its folder is removed
// after every run, whatever the outcome.
//
// The Java signer "kxsigner.jar" in the module folder runs on a Java runtime the
// library finds itself (FindJava): the setting java_path, else the first runtime
// of at least Java 8 in the folders of java_search_roots. Since the runtime is
// handed the task file with the time-stamp password, only a trusted one is run:
// the file and its folders (Platform/TrustedPrograms.h) belong to root or the
// user and no one else may write them. The path found is kept for the life of
// the process. A Java signer run gets a private folder (CreateTaskFolder) with
// one task file in it (CreateTaskFile).
//
// Failures are std::runtime_error with the texts of the functions below; a
// program that does not start is no exception (exit code -1).
#include <string>
#include <vector>

#include "Signing/NativeSignerParameters.h"
#include "Signing/SignerProgressEvent.h"

struct CommandResult {
    // The exit code of a program that did not start, or whose exit status could
    // not be collected: a run whose end is unknown is never taken for a success.
    static constexpr int NoExitCode = -1;

    // The program's exit code; NoExitCode when it is not known.
    int exitCode = NoExitCode;
    int signedFiles = 0;
    std::wstring output;
    // A stop ended the run (the signer was ended): no failure of the signer.
    bool stopped = false;
};

// Removes a run folder with everything in it when the run ends, however it ends,
// and logs "Temporary directory cleaned up: " + folder under the given name.
class RunFolderRemoval {
public:
    RunFolderRemoval(const std::wstring& folder, const char* logName);
    ~RunFolderRemoval();
    RunFolderRemoval(const RunFolderRemoval&) = delete;
    RunFolderRemoval& operator=(const RunFolderRemoval&) = delete;

private:
    std::wstring m_folder;
    const char* m_logName;
};

class JavaSignerHelper {
public:
    // The file name of the native signer, in the archive and among running programs.
    static constexpr const wchar_t* NativeSignerName = L"kxsigner_win.exe";

    // A new configuration file holding the time-stamp account, the count of time
    // stamps left and the shared secret; its path.
    std::wstring CreateAndEncryptConfig(const std::string& tsaUrl, const std::string& tsaUser,
        const std::string& tsaPassword, int remainingStamps, const std::string& sharedSecret);
    // Writes the text as a settings file at the path (replacing the file).
    void EncryptContentToFile(const std::string& text, const std::wstring& path);
    std::string DecryptFileToString(const std::wstring& path);
    // 16 key bytes from the UTF-8 text and the pepper.
    std::string DeriveKey(const std::string& text);
    // IV + cipher text, and back.
    std::string AesEncrypt(const std::string& plainText, const std::string& key);
    std::string AesDecrypt(const std::string& cipherText, const std::string& key);
    std::string ReadFromFile(const std::wstring& path);
    // Decrypts the archive's bytes (AES-128-ECB, PKCS#7) into a new file.
    void AesDecryptToFile(const std::string& cipherText, const std::string& key, const std::wstring& outputPath);
    // A new private configuration file, and a new private run folder.
    std::wstring GenerateTempFilename();
    std::wstring GenerateTempDirname();
    // A new private folder for one Java signer run, its path ending with the
    // separator; and a new private task file "sgncfg_" + 6 random characters +
    // ".bin" in it.
    std::wstring CreateTaskFolder();
    std::wstring CreateTaskFile(const std::wstring& folder);

    // The Java runtime to run; empty when there is none (Java 8 or later, trusted).
    std::wstring FindJava();
    // A usable runtime "java" in the folder or below it (depth first, in name
    // order, not through links); empty when there is none.
    std::wstring FindJavaInDirectory(const std::wstring& folder);
    // Runs the program with -version; true when it reports Java 8 or later.
    // `version` receives the version text it reports.
    bool IsVersionCompatible(const std::wstring& java, std::wstring& version);
    std::wstring GetJarPath();
    // Runs the Java signer on the task file; `tempFolder` is not used.
    CommandResult RunJavaSigner(const std::wstring& taskFile, const std::wstring& tempFolder,
        ISignerProgressListener* listener);
    // Forgets the runtime found, so that the next FindJava searches again.
    static void ForgetJavaForTests();

    // Unpacks and runs the native signer; its exit code, -1 when it did not start.
    int DecompressAndRun(NativeSignerParameters& parameters, ISignerProgressListener* listener);
    // Runs the executable with the parameters' options; `tempFolder` is not used.
    int RunNativeSigner(const std::wstring& executable, const std::wstring& tempFolder,
        const NativeSignerParameters& parameters, ISignerProgressListener* listener);
    // Runs the program arguments[0] (never through a shell) with its output read
    // line by line into events for the listener (may be null), within the setting
    // signer_timeout_seconds. The window flag means nothing here.
    CommandResult ExecuteCommand(const std::vector<std::wstring>& arguments, bool hideWindow,
        ISignerProgressListener* listener);

private:
    // The configured runtime when it is usable; else empty.
    std::wstring ConfiguredJava(const std::wstring& path);
    std::wstring SearchFolder(const std::wstring& root, const std::wstring& folder);
    // A runtime that is trusted and new enough; remembered for the process.
    bool AcceptJava(const std::wstring& root, const std::wstring& java);

    // The private folder of the current user, made when missing.
    std::wstring PrivateFolder();
    void DecryptArchiveToZip(const std::wstring& archivePath, const std::wstring& zipPath);
    void UnzipArchive(const std::wstring& zipPath, const std::wstring& folder);
    // Refuses an executable whose digest is not the configured one; makes it runnable.
    void CheckNativeSigner(const std::wstring& executable);
};
