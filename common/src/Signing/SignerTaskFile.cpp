/*
 * Carries one signer task through JavaSignerHelper: the constructor makes the folder, Write must
 * come next, and Run refuses to start before it.
 */
#include "Signing/SignerTaskFile.h"

#include <stdexcept>

SignerTaskFile::SignerTaskFile(const char* logName)
    : m_folder(m_helper.CreateTaskFolder()), m_removal(m_folder, logName)
{
}

void SignerTaskFile::Write(const std::string& taskJson)
{
    m_taskFile = m_helper.CreateTaskFile(m_folder);
    m_helper.EncryptContentToFile(taskJson, m_taskFile);
    // The decrypted text is dropped; only a failure matters.
    m_helper.DecryptFileToString(m_taskFile);
}

CommandResult SignerTaskFile::Run(ISignerProgressListener* listener)
{
    if (m_taskFile.empty())
        throw std::logic_error("The task file is not written yet");
    return m_helper.RunJavaSigner(m_taskFile, m_folder, listener);
}
