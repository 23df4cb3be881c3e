#pragma once
// One call of a base add-on command: its parameter list, the result buffer the
// answer is written into and a sticky status. The first failing step (allocation,
// opening the list, adding an entry, the command) becomes the status, and every
// later step does nothing. The buffer starts at 64 KB and doubles while the base
// add-on answers that it is too small, up to MaxBufferSize; after every call it
// ends in a NUL inside its capacity, so a lying answer cannot make a reader run
// past it.
#include <cstddef>
#include <memory>
#include <string>

#include "Api/CommandTypes.h"
#include "GS/GSTypes.h"

class KorvexUserData;
namespace AddonCommands {
class ParameterList;
}

class ModuleCommandCall {
public:
    static constexpr std::size_t InitialBufferSize = 0x10000;
    // The largest buffer an answer may ask for; beyond it the call fails with
    // APIERR_MEMFULL instead of doubling for ever.
    static constexpr std::size_t MaxBufferSize = std::size_t(64) << 20;
    // Commands of the base add-on are called in this version.
    static constexpr Int32 CommandVersion = 2;
    // The base add-on's answer when a stored document is of a newer version.
    static constexpr GSErrCode NewerVersionAnswer = 3;

    // Allocates the buffer and opens the parameter list.
    ModuleCommandCall();
    ~ModuleCommandCall();
    ModuleCommandCall(const ModuleCommandCall&) = delete;
    ModuleCommandCall& operator=(const ModuleCommandCall&) = delete;

    GSErrCode Status() const { return m_status; }
    // Unless the status is set: appends the entry; true when it was added.
    bool AddCStringParameter(const char* key, const char* text);
    bool AddIntParameter(const char* key, Int32 value);
    // The bytes packed into a text entry (BaseClient/PackedParameter.h).
    bool AddPackedParameter(const char* key, const void* bytes, std::size_t count);

    // Calls the command with the buffer, growing it while the answer asks for
    // more; the status afterwards: the answer's byte count, or an error.
    GSErrCode Execute(GSType command);
    // Calls the command without a result buffer; the status is its answer.
    GSErrCode Send(GSType command);
    // The document's text, NUL-terminated, into the buffer: its length, or the status.
    int SetDataFrom(const KorvexUserData& document);
    // Makes the buffer hold at least `size` bytes (its content is not kept); the
    // status becomes `statusOnSuccess`, or APIERR_MEMFULL.
    GSErrCode Reserve(GSErrCode statusOnSuccess, std::size_t size);
    // The text answer: the answered byte count (at most capacity - 1), else the
    // buffer's NUL-terminated text; a positive stored length is cleared after.
    void GetResultText(std::string& text);

    // The answer said the document was stored by a newer version: the status is
    // 3 and nothing was written into the buffer.
    bool StoredInNewerVersion() const { return m_newerVersion; }
    const char* Data() const { return m_buffer; }
    std::size_t Capacity() const;

private:
    GSErrCode Call(GSType command, GSPtr result);
    void Terminate();

    GSPtr m_buffer = nullptr;
    std::unique_ptr<AddonCommands::ParameterList> m_parameters;
    GSErrCode m_status = NoError;
    bool m_newerVersion = false;
};
