/*
 * Turns the signer's console output, arriving in pieces of any size, into listener events and
 * result records. Feed and Finalize cut it into lines through the tail buffer, and ProcessLine
 * sorts each line: a JSON result, a marker, a file name or a result text. Marker and file name
 * lines set the current file, which later result lines and payloads fall back on when they name
 * none, so lines must be handled in their order of arrival. Feed the output in sequence and call
 * Finalize after the last piece, or an unfinished last line is lost.
 */
#include "Signing/OutputProcessor.h"

#include <json/value.h>
#include <utf8.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <optional>

#include "Config/KXLogger.h"
#include "Config/LocalizationManager.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Signing/EarCompliance.h"

namespace {

const char* const ProcessLineName = "OutputProcessor::ProcessLine";
const char* const PayloadName = "HandleSignatureResultPayload";
const char* const SummaryName = "LogAndShowSigningResults";

const std::string SignatureResultPrefix = "SignatureResult:";
const std::wstring Marker = L"==========";
const std::wstring FileMarker = L"==========Sign:File:";
const std::wstring TelemetryMarker = L"==========Telemetry:";
const std::wstring ConvertedPrefix = L"converted_";
const std::wstring PdfExtension = L".pdf";
const std::wstring LineEnds = L"\r\n";
const std::wstring EarWarningPrefix = L"Varování:";

// Marker lines of files and telemetry: at least this long, the text after the
// 20-character opening, and the closing marker no earlier than position 21.
constexpr size_t ShortestMarkerLine = 30;
// Ten "=" plus "Sign:File:" or "Telemetry:", ten characters each, make 20 for both openings. A new
// marker with another length would need its own value.
constexpr size_t MarkerOpeningLength = 20;
// One past the opening, so at least one character lies between the markers. In
// "==========Sign:File:a==========" the closing marker is at 21 and the text is "a".
constexpr size_t EarliestClosingMarker = 21;
// Other lines that begin with the marker name the current file between these
// many characters from either end.
constexpr size_t ShortestFileNameLine = 22;
// The ten characters of a marker and one more on each side; at the end that can be the "\r" still
// on the line.
constexpr size_t FileNameLineMargin = 11;
// The signer names a converted file "converted_" + name + a 60-character ending.
constexpr size_t ConvertedEndingLength = 60;
// A colon of a result line before this position belongs to a drive letter.
constexpr size_t EarliestDetailColon = 6;

// `code` serves twice: as the code of the event and as that of the stored record.
struct ResultLine {
    const wchar_t* text;
    int code;
    LocalizedStringCode message;
};

// Searched in this order; the first text that occurs in a line wins.
const ResultLine ResultLines[] = {
    {L"Signed and validated file at:", SignerProgressEvent::ESigned,
        LocalizedStringCode::STR_PDF_SIGN_SIGNED_VALIDATED},
    {L"Error: The file is already signed:", SignerProgressEvent::EAlreadySigned,
        LocalizedStringCode::STR_PDF_SIGN_ALREADY_SIGNED},
    {L"Error: Access denied for output file:", SignerProgressEvent::EOutputAccessDenied,
        LocalizedStringCode::STR_PDF_SIGN_ACCESS_DENIED_OUTPUT},
    {L"Error while copying the file:", SignerProgressEvent::ECopyFailed,
        LocalizedStringCode::STR_PDF_SIGN_ACCESS_DENIED_COPY},
    {L"Error during the signing process:", SignerProgressEvent::ESigningError,
        LocalizedStringCode::STR_PDF_SIGN_ERROR_DURING_SIGNING},
    {L"Error during the signing process - certificate not selected", SignerProgressEvent::ECertificateNotSelected,
        LocalizedStringCode::STR_PDF_SIGN_ERROR_CERT_NOT_SELECTED},
};

std::wstring StripLineEnds(const std::wstring& text)
{
    return CUtils::Trim(text, LineEnds);
}

bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    // The comparison stops at the end of a shorter text, which then simply differs, so no length
    // check is needed.
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWithPdf(const std::wstring& path)
{
    // The size test comes first because the subtraction would wrap around for a text shorter than
    // four characters. ".PDF" counts as well.
    return path.size() >= PdfExtension.size()
        && CUtils::ToLowerCase(path.substr(path.size() - PdfExtension.size())) == PdfExtension;
}

// The line as wide text; bytes that are not UTF-8 make every byte a character.
std::wstring WidenLine(const std::string& line)
{
    std::wstring wide;
    try {
        utf8::utf8to32(line.begin(), line.end(), std::back_inserter(wide));
        return wide;
    } catch (const utf8::exception& error) {
        KX_LOG_AS(false, ProcessLineName, "Warning: UTF-8 conversion failed, using raw conversion: {0}", error.what());
    }
    // The failed conversion may already have appended the characters before the bad byte; without
    // this they would appear twice.
    wide.clear();
    // Unsigned, so that a byte such as E9 becomes the character 00E9 and not a negative value.
    for (unsigned char byte : line)
        wide += static_cast<wchar_t>(byte);
    return wide;
}

// The text of a marker line between its opening and its last closing marker.
std::optional<std::wstring> MarkedText(const std::wstring& line, const std::wstring& opening)
{
    if (line.size() < ShortestMarkerLine || !StartsWith(line, opening))
        return std::nullopt;
    // The last marker is searched, so "=" signs inside the name do not end it early, and a "\r"
    // after the marker does no harm.
    const size_t closing = line.rfind(Marker);
    if (closing == std::wstring::npos || closing < EarliestClosingMarker)
        return std::nullopt;
    return line.substr(MarkerOpeningLength, closing - MarkerOpeningLength);
}

// A converted file's name as the signer wrote it: without the prefix and the
// ending, as a PDF file. A name too short for the ending stays as it came.
std::wstring UnconvertedName(const std::wstring& value)
{
    if (!StartsWith(value, ConvertedPrefix) || value.size() <= ConvertedPrefix.size() + ConvertedEndingLength)
        return value;
    const std::wstring name = value.substr(ConvertedPrefix.size());
    // Prefix and ending are 10 + 60 characters: a value of 75 keeps the 5 in the middle and gets
    // ".pdf", while one of 70 would leave no name and is returned unchanged above.
    return name.substr(0, name.size() - ConvertedEndingLength) + PdfExtension;
}

// The text may stand anywhere in the line, and the order of the table decides, not the place in
// the line. `position` is where the match begins and means nothing when null is returned.
const ResultLine* FindResultLine(const std::wstring& line, size_t& position)
{
    for (const ResultLine& result : ResultLines) {
        position = line.find(result.text);
        if (position != std::wstring::npos)
            return &result;
    }
    return nullptr;
}

// Splits what follows the result text into the file's path and a detail.
void SplitResultRest(const std::wstring& rest, const std::wstring& currentFile, std::wstring& path,
    std::wstring& detail)
{
    // The last colon parts path and detail: in "C:\a.pdf: denied" it is at 8, giving "C:\a.pdf"
    // and " denied". In "C:\a.pdf" the only colon is at 1, before position 6, so the whole text is
    // the path. "no access" has no colon and is no PDF name: it becomes the detail, and the
    // current file the path.
    const size_t colon = rest.rfind(L':');
    if (colon == std::wstring::npos || colon + 1 == rest.size() || colon < EarliestDetailColon) {
        path = rest;
        if (!EndsWithPdf(rest)) {
            path = currentFile;
            detail = rest;
        }
    } else {
        path = rest.substr(0, colon);
        detail = StripLineEnds(rest.substr(colon + 1));
    }
    path = StripLineEnds(path);
    // Catches a colon that belonged to a message: "denied: busy" gives the path "denied", which
    // the current file replaces. With no current file the text stays as it is.
    if (!currentFile.empty() && (path.size() < PdfExtension.size() || !EndsWithPdf(path)))
        path = currentFile;
}

void Notify(ISignerProgressListener* listener, int code, const std::wstring& message, const std::wstring& fileName)
{
    if (listener == nullptr)
        return;
    SignerProgressEvent event;
    event.code = code;
    event.message = message;
    event.fileName = fileName;
    listener->OnSignerProgressEvent(event);
}

void LogRecords(const std::vector<SigningResultRecord>& records, bool signedFiles)
{
    int number = 0;
    for (const SigningResultRecord& record : records) {
        ++number;
        if (signedFiles)
            KX_LOG_AS(false, SummaryName, "  [{0}] Signed: {1} (path: {2})", number, record.fileName, record.path);
        else
            KX_LOG_AS(false, SummaryName, "  [{0}] Error (code {1}): {2} (path: {3}) - {4}", number, record.code,
                record.fileName, record.path, record.message);
    }
}

// The length of the text without a UTF-8 character cut off at its end: a line
// cut in the middle of one would no longer read as UTF-8 at all.
size_t WithoutCutCharacter(const std::string& text)
{
    // Steps back over continuation bytes to the last lead byte and compares the length it
    // announces with the bytes present. For a text ending in E2 82, E2 announces 3 but only 2 are
    // there, so both go; with E2 82 AC the full size is returned.
    size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return text.size();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) < length ? lead - 1 : text.size();
}

} // namespace

OutputProcessor::OutputProcessor(ISignerProgressListener* listener) : m_listener(listener)
{
}

// Returns how many files were reported as signed in the lines completed by this call. "ab\ncd"
// handles "ab" and keeps "cd" until a later call brings its newline.
int OutputProcessor::Feed(const char* data, size_t size)
{
    int signedFiles = 0;
    size_t start = 0;
    while (start < size) {
        const void* newline = std::memchr(data + start, '\n', size - start);
        if (newline == nullptr)
            break;
        const size_t end = static_cast<size_t>(static_cast<const char*>(newline) - data);
        AppendToTail(data + start, end - start);
        start = end + 1;
        signedFiles += ProcessLine(TakeTail());
    }
    AppendToTail(data + start, size - start);
    return signedFiles;
}

// Handles a last line that came without a newline. The tail is empty afterwards, so a second call
// does nothing and returns 0.
int OutputProcessor::Finalize()
{
    if (m_tail.empty())
        return 0;
    return ProcessLine(TakeTail());
}

void OutputProcessor::AppendToTail(const char* data, size_t size)
{
    // The tail never exceeds MaxLineBytes, so the subtraction cannot wrap. A non-zero drop count
    // marks the line as full: later pieces are only counted, even if they would fit.
    if (m_droppedBytes == 0 && size <= MaxLineBytes - m_tail.size()) {
        m_tail.append(data, size);
        return;
    }
    if (m_droppedBytes == 0) {
        const size_t before = m_tail.size();
        m_tail.append(data, MaxLineBytes - before);
        m_tail.resize(WithoutCutCharacter(m_tail));
        // Counts the bytes of a cut character too. If the bound were 10, with 8 bytes held and 5
        // arriving, 8 + 5 - 10 = 3 are dropped, or 4 if the tenth byte began a longer character.
        m_droppedBytes = before + size - m_tail.size();
        return;
    }
    m_droppedBytes += size;
}

std::string OutputProcessor::TakeTail()
{
    if (m_droppedBytes > 0)
        KX_LOG_AS(false, ProcessLineName, "Signer output line longer than {0} bytes: {1} bytes dropped",
            static_cast<long long>(MaxLineBytes), static_cast<long long>(m_droppedBytes));
    // Resetting the count reopens the tail; otherwise the next line would be dropped whole.
    m_droppedBytes = 0;
    std::string line;
    line.swap(m_tail);
    return line;
}

int OutputProcessor::ProcessLine(const std::string& line)
{
    const std::wstring wide = WidenLine(line);
    m_output += wide;
    m_output += L'\n';
    // Checked on the bytes, since the payload goes to the JSON parser as UTF-8. Nothing after the
    // payload is tried, so such a line never adds to the signed count.
    if (line.compare(0, SignatureResultPrefix.size(), SignatureResultPrefix) == 0) {
        const std::string payload = CUtils::Trim(line.substr(line.find(':') + 1), std::string("\r\n"));
        if (!payload.empty())
            HandleSignatureResultPayload(payload, m_currentFile, m_listener);
        return 0;
    }
    // Must come before the file name step: these lines begin with the same ten "=" and would be
    // read there as a plain name.
    if (ProcessMarker(wide))
        return 0;
    ProcessFileNameLine(wide);
    return ProcessResultLine(wide);
}

bool OutputProcessor::ProcessMarker(const std::wstring& line)
{
    if (const std::optional<std::wstring> file = MarkedText(line, FileMarker)) {
        // Keeps the full path for later lines, while the listener gets only the file name.
        m_currentFile = StripLineEnds(*file);
        Notify(m_listener, SignerProgressEvent::EFileStarted, L"", CUtils::GetFileNameFromPath(m_currentFile));
        return true;
    }
    if (const std::optional<std::wstring> telemetry = MarkedText(line, TelemetryMarker)) {
        Notify(m_listener, SignerProgressEvent::ETelemetry, *telemetry, L"");
        return true;
    }
    return false;
}

void OutputProcessor::ProcessFileNameLine(const std::wstring& line)
{
    if (line.size() < ShortestFileNameLine || !StartsWith(line, Marker))
        return;
    // A line of exactly 22 characters leaves an empty value, which clears the current file.
    std::wstring value = line.substr(FileNameLineMargin, line.size() - 2 * FileNameLineMargin);
    const size_t colon = value.rfind(L':');
    if (colon != std::wstring::npos)
        value.erase(0, colon + 1);
    m_currentFile = UnconvertedName(StripLineEnds(value));
}

// Files the record under signed or unsigned, tells the listener, and returns 1 only for a signed
// file, so that Feed can add up the results.
int OutputProcessor::ProcessResultLine(const std::wstring& line)
{
    size_t position = 0;
    const ResultLine* result = FindResultLine(line, position);
    if (result == nullptr)
        return 0;
    KX_LOG_AS(false, ProcessLineName, "Detected line: {0}", line);
    const std::wstring rest = StripLineEnds(line.substr(position + std::wcslen(result->text)));
    std::wstring path;
    std::wstring detail;
    SplitResultRest(rest, m_currentFile, path, detail);

    SigningResultRecord record;
    record.fileName = CUtils::GetFileNameFromPath(path);
    record.path = path;
    record.code = result->code;
    record.message = LocalizationManager::GetW(result->message);
    if (!detail.empty())
        record.message += L" - " + detail;
    (record.code == SignerProgressEvent::ESigned ? m_signed : m_unsigned).push_back(record);

    KX_LOG_AS(false, ProcessLineName, "Sending SignerProgressEvent - filename: {0}, code: {1}", record.fileName,
        record.code);
    Notify(m_listener, record.code, record.message, record.fileName);
    return record.code == SignerProgressEvent::ESigned ? 1 : 0;
}

// Sends an event only if the signature is valid, the status ranks above EWeakMatch and the warning
// text is not empty. It adds no record: the warning comes on top of the file's own result line.
void HandleSignatureResultPayload(const std::string& payload, const std::wstring& currentFile,
    ISignerProgressListener* listener)
{
    Json::Value root;
    std::string errors;
    if (!JsonUtils::Parse(payload, root, errors) || !root.isObject())
        return;
    EarComplianceResult ear;
    try {
        ear = EvaluateEarCompliance(root);
    } catch (const Json::Exception&) {
        return; // a member of the wrong type: as silent as text that does not parse
    }
    // A missing or non-text "file" falls back to the current file set by the marker lines.
    const Json::Value file = root.get("file", Json::Value());
    const std::wstring path = file.isString() ? CUtils::StringUTF8ToWstring(file.asString()) : currentFile;
    const std::wstring fileName = CUtils::GetFileNameFromPath(path);
    std::wstring warning;
    if (ear.signatureValid && ear.status > EarComplianceResult::EWeakMatch) {
        warning = BuildEarWarningText(ear, fileName);
        KX_LOG_AS(false, PayloadName, "EAR Compliance Warning - {0}: {1} (File is signed successfully)", fileName,
            ear.statusText);
    }
    if (warning.empty())
        return;
    KX_LOG_AS(false, PayloadName, "Sending SignatureResult event with EAR detection - filename: {0}", fileName);
    Notify(listener, SignerProgressEvent::EEarWarning, EarWarningPrefix + warning, fileName);
}

// Writes to the log only and sends no event. Records appear in the order of the lists, numbered
// from 1 in each; signed ones are logged without code and message.
void LogAndShowSigningResults(const std::vector<SigningResultRecord>& signedFiles,
    const std::vector<SigningResultRecord>& unsignedFiles)
{
    KX_LOG_AS(false, SummaryName, "LogAndShowSigningResults: Starting summary logging");
    KX_LOG_AS(false, SummaryName, "=== SIGNING SUMMARY ===");
    KX_LOG_AS(false, SummaryName, "Total signed files: {0}", signedFiles.size());
    if (signedFiles.empty())
        KX_LOG_AS(false, SummaryName, "  (no signed files)");
    LogRecords(signedFiles, true);
    KX_LOG_AS(false, SummaryName, "Total unsigned files (errors): {0}", unsignedFiles.size());
    if (unsignedFiles.empty())
        KX_LOG_AS(false, SummaryName, "  (no unsigned files/errors)");
    LogRecords(unsignedFiles, false);
    KX_LOG_AS(false, SummaryName, "=== END SIGNING SUMMARY ===");
}
