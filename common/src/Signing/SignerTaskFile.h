#pragma once
// One task for the Java signer: a new private folder, the encrypted task file in
// it, and the signer run on that file. The folder goes, with the task file and
// whatever the signer left in it, when the object ends, however the task ended.
#include <string>

#include "Signing/JavaSignerHelper.h"

class SignerTaskFile {
public:
    // Makes the folder; `logName` names the caller in the clean-up's log line.
    explicit SignerTaskFile(const char* logName);
    SignerTaskFile(const SignerTaskFile&) = delete;
    SignerTaskFile& operator=(const SignerTaskFile&) = delete;

    // The folder, ending with the separator.
    const std::wstring& Folder() const { return m_folder; }
    // Writes the task's JSON text encrypted to a new task file in the folder and
    // reads it back once, so that a file that would not open fails here.
    void Write(const std::string& taskJson);
    // Runs the Java signer on the task file.
    CommandResult Run(ISignerProgressListener* listener);

private:
    JavaSignerHelper m_helper;
    std::wstring m_folder;
    RunFolderRemoval m_removal;
    std::wstring m_taskFile;
};
