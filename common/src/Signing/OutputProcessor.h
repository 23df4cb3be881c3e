#pragma once
// Reads the console output of a signer tool line by line, as it arrives in pieces:
// keeps the whole text, follows the marker lines that name the current file
// ("==========Sign:File:" ... "==========") and the telemetry lines, recognises
// the result lines of the signer, keeps the lists of signed and unsigned files,
// rates "SignatureResult:" lines by the EAR rules, and tells a listener what it
// recognised. A line that is split across pieces is processed once, whole.
//
// Only CR and LF are stripped from what the lines carry; blanks stay.
//
// A line is kept up to MaxLineBytes bytes (cut back to a whole UTF-8 character);
// the rest of a longer line is dropped and logged, so that output without line
// breaks cannot grow the unfinished line without limit.
#include <cstddef>
#include <string>
#include <vector>

#include "Signing/SignerProgressEvent.h"

struct SigningResultRecord {
    std::wstring fileName;
    std::wstring path;
    int code = 0;
    std::wstring message;
};

class OutputProcessor {
public:
    // The longest line kept; the markers and result lines of the signer are far
    // shorter.
    static constexpr size_t MaxLineBytes = 64 * 1024;

    // The listener is not owned and may be null.
    explicit OutputProcessor(ISignerProgressListener* listener);

    // Processes the lines the piece completes and keeps the unfinished rest; the
    // number of signed files among those lines.
    int Feed(const char* data, size_t size);
    // Processes an unfinished last line; the number of signed files in it (0 or 1).
    int Finalize();
    // One line (UTF-8, without its line feed); 1 when it reports a signed file.
    int ProcessLine(const std::string& line);

    // Every processed line, each followed by "\n".
    const std::wstring& GetOutput() const { return m_output; }
    const std::wstring& GetCurrentFile() const { return m_currentFile; }
    const std::vector<SigningResultRecord>& GetSignedFiles() const { return m_signed; }
    const std::vector<SigningResultRecord>& GetUnsignedFiles() const { return m_unsigned; }

private:
    // A file or telemetry marker line; true when the line was one.
    bool ProcessMarker(const std::wstring& line);
    // A line of at least 22 characters that begins with the marker names the
    // current file.
    void ProcessFileNameLine(const std::wstring& line);
    int ProcessResultLine(const std::wstring& line);
    // Appends to the unfinished line what fits under MaxLineBytes.
    void AppendToTail(const char* data, size_t size);
    // The unfinished line made whole: the tail, handed over and cleared.
    std::string TakeTail();

    ISignerProgressListener* m_listener;
    std::wstring m_currentFile;
    std::wstring m_output;
    std::string m_tail;
    // Bytes of the current line dropped beyond MaxLineBytes.
    size_t m_droppedBytes = 0;
    std::vector<SigningResultRecord> m_signed;
    std::vector<SigningResultRecord> m_unsigned;
};

// Rates the JSON of a "SignatureResult:" line (UTF-8) and, for a valid signature
// that fails the EAR rules, sends the warning (event 100) for the file that the
// JSON names, else for the current file. Text that is not a JSON object, or has
// a member of the wrong type, is passed over silently.
void HandleSignatureResultPayload(const std::string& payload, const std::wstring& currentFile,
    ISignerProgressListener* listener);

// Writes the summary of a run, the signed files and the errors, to the log.
void LogAndShowSigningResults(const std::vector<SigningResultRecord>& signedFiles,
    const std::vector<SigningResultRecord>& unsignedFiles);
