// SignerInterface: the analysis of PDF files for QR codes and their lock level,
// and the readers of the signer's console output.
#include <json/value.h>

#include <chrono>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "Config/KXLogger.h"
#include "Crypto/Crc32.h"
#include "Formats/JsonUtils.h"
#include "Library/utils.h"
#include "Signing/QrResultCache.h"
#include "Signing/SignerInterface.h"
#include "Signing/SignerTaskFile.h"
#include "Streams/FileInputStream.h"

namespace {

const char* const AnalysisName = "SignerInterface::GetQRCodeImagesFromPdfWithJava";

const wchar_t* const ResultsMarker = L"QR Code detection results:";
// The closing blank belongs to the marker, so that the token begins right behind it.
const wchar_t* const LockMarker = L"Document lock detection: ";
// The Java runtime could not reserve its memory; a later run may succeed.
const wchar_t* const HeapFailure = L"object heap";

// With the pause below, a signer that never gets its memory is tried for at least 999 x 0.6 s,
// about ten minutes, before the analysis gives up.
constexpr int MaxAnalysisRuns = 1000;
constexpr std::chrono::milliseconds HeapRetryPause(600);
constexpr size_t ChecksumPieceSize = 8192;

struct LockToken {
    const wchar_t* token;
    DocLockLevel level;
};

// Tokens are compared whole, so the order of the rows does not matter.
constexpr LockToken LockTokens[] = {
    {L"NONE", DocLockNone},
    {L"NO_CHANGES", DocLockNoChanges},
    {L"FORM_FILL_ONLY", DocLockFormFillOnly},
    {L"ANNOTATIONS_ONLY", DocLockAnnotationsOnly},
};

std::string Utf8(const std::wstring& text)
{
    return CUtils::WstringToStringUTF8(text);
}

// A path without ":" that does not begin with a separator lies in the current folder.
std::wstring ResolvedPath(const std::wstring& path)
{
    // "docs/a.pdf" is put under the current folder; "/a.pdf" and "C:\a.pdf" stay as they are. A
    // colon anywhere in the path is enough to leave it unchanged.
    const bool absolute = path.find(L':') != std::wstring::npos
        || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
    return absolute ? path : CUtils::GetCurrentDirPath() + CUtils::GetPathSeparatorW() + path;
}

std::vector<ImageDataDump> ReadResults(const std::string& json)
{
    Json::Value results;
    std::string errors;
    if (!JsonUtils::Parse(json, results, errors))
        throw std::runtime_error("Parsed JSON output is null or invalid: " + errors);
    if (!results.isArray())
        throw std::runtime_error("Parsed JSON output is null or invalid: the results are not an array");
    std::vector<ImageDataDump> images;
    // One record that cannot be read fails the whole list; no partial result is returned.
    for (const Json::Value& result : results)
        images.push_back(ImageDataDump::FromJson(result));
    return images;
}

std::string HexDigits(uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(8, '0');
    // Fills the text from the right, four bits at a time, and so keeps leading zeros: 0x1A2B
    // becomes "00001a2b".
    for (int at = 7; at >= 0; --at, value >>= 4)
        text[at] = digits[value & 0xF];
    return text;
}

} // namespace

std::vector<ImageDataDump> SignerInterface::GetFoundImages(const std::wstring& path, std::wstring& warnings)
{
    const std::wstring file = ResolvedPath(path);
    if (!CUtils::FileExists(file))
        throw std::runtime_error("PDF file not found: " + Utf8(file));
    // The whole file is read for its key on each call, even when the cache then answers. The
    // lambda may capture by reference because GetOrAnalyze calls it, if at all, before it returns.
    // The lock level is stored together with the images, which is what lets GetDocumentLockLevel
    // answer later without a run.
    return QrResultCache::Instance().GetOrAnalyze(ComputeFileChecksum(file), [&] {
        QrAnalysis analysis;
        analysis.images = GetQRCodeImagesFromPdfWithJava(file, warnings, &analysis.lockLevel);
        return analysis;
    });
}

int SignerInterface::GetDocumentLockLevel(const std::wstring& path)
{
    const std::wstring file = ResolvedPath(path);
    if (!CUtils::FileExists(file))
        return DocLockUnknown;
    // A file changed since its analysis has another key and so gives 0. A file that exists but
    // cannot be opened makes the checksum throw, and that error reaches the caller.
    return QrResultCache::Instance().LockLevel(ComputeFileChecksum(file));
}

int SignerInterface::Analyze(const std::vector<std::wstring>& paths, std::string& report)
{
    if (paths.empty())
        return AnalysisFoundCodes;
    try {
        if (!CUtils::FileExists(paths.front())) {
            report += "PDF file not found.\n";
            return AnalysisFoundNothing;
        }
        std::wstring warnings;
        const std::vector<ImageDataDump> images = GetFoundImages(paths.front(), warnings);
        report += Utf8(warnings);
        if (images.empty()) {
            report += "No QR codes detected in the PDF.\n";
            return AnalysisFoundNothing;
        }
        report += "QR codes successfully detected.\n";
        return AnalysisFoundCodes;
    } catch (const std::exception& error) {
        // Assigned, not appended, so text that the report held before the call is lost as well.
        report = std::string("Error during analysis: ") + error.what();
        return AnalysisFailed;
    }
}

std::vector<ImageDataDump> SignerInterface::GetQRCodeImagesFromPdfWithJava(const std::wstring& path,
    std::wstring& warnings, int* lockLevel)
{
    KXConfigPdfParameters request;
    request.input = Utf8(path);
    const std::vector<KXConfigPdfParameters> documents{request};
    SignerTaskFile task(AnalysisName);
    // The folder is known only once the task exists, so it is filled in after the document was
    // copied from the request; the JSON takes it from the request alone.
    request.tempdir = Utf8(task.Folder());
    task.Write(BuildTaskJson("qrdetect", request, documents));
    std::vector<ImageDataDump> images;
    // The task file is written once and serves every run. Images, warnings and lock level are
    // overwritten each time, so those of the last run count. Results that cannot be parsed throw
    // at once, without another try.
    for (int run = 1; run <= MaxAnalysisRuns; ++run) {
        const CommandResult result = task.Run(nullptr);
        images = ParseQrResults(result.output);
        warnings = CollectSignerWarnings(result.output);
        if (lockLevel != nullptr)
            *lockLevel = ParseDocumentLockLevel(result.output);
        const bool heapFailure = result.output.find(HeapFailure) != std::wstring::npos;
        // The last permitted run is not followed by a pause; it goes on to the exit code check
        // like any other result.
        if (heapFailure && run < MaxAnalysisRuns) {
            std::this_thread::sleep_for(HeapRetryPause);
            continue;
        }
        // A failed signer has found nothing: its result must not pass for an answer.
        if (result.exitCode != 0)
            throw std::runtime_error("The Java signer failed with exit code " + std::to_string(result.exitCode));
        break;
    }
    return images;
}

std::vector<ImageDataDump> SignerInterface::ParseQrResults(const std::wstring& output)
{
    const size_t marker = output.find(ResultsMarker);
    // Missing results are no error here; in an analysis, the exit code then tells a failed signer
    // from a PDF without codes.
    if (marker == std::wstring::npos)
        return {};
    const size_t start = marker + std::char_traits<wchar_t>::length(ResultsMarker);
    // The JSON runs up to the last "]" of the output, which cuts off text behind it. For "QR Code
    // detection results:[{"Page":1}] done", start is 26 and end is 37, so 37 + 1 - 26 = 12
    // characters are taken. With no "]" after the marker, the whole rest goes to the parser, which
    // reports the error.
    const size_t end = output.rfind(L']');
    const std::wstring json =
        end == std::wstring::npos || end < start ? output.substr(start) : output.substr(start, end + 1 - start);
    try {
        return ReadResults(Utf8(json));
    } catch (const std::exception& error) {
        std::cerr << "Error parsing JSON output: " << error.what() << std::endl;
        throw std::runtime_error(std::string("Failed to parse JSON output: ") + error.what());
    }
}

int SignerInterface::ParseDocumentLockLevel(const std::wstring& output)
{
    const size_t marker = output.find(LockMarker);
    if (marker == std::wstring::npos)
        return DocLockUnknown;
    const size_t start = marker + std::char_traits<wchar_t>::length(LockMarker);
    // The token ends at white space or "(", so "NO_CHANGES (x)" gives "NO_CHANGES"; when neither
    // follows, it runs to the end of the output.
    const size_t end = output.find_first_of(L" \r\n\t(", start);
    const std::wstring token = output.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    for (const LockToken& known : LockTokens) {
        if (token == known.token)
            return known.level;
    }
    return DocLockUnknown;
}

std::wstring SignerInterface::CollectSignerWarnings(const std::wstring& output)
{
    std::wstring warnings;
    for (const std::wstring& line : CUtils::Split(output, L'\n', false, false)) {
        // The tests are joined, so a line that matches several of them is still added once.
        if (line.find(L"[SEVERE]") != std::wstring::npos || line.find(L"[WARNING]") != std::wstring::npos
            || line.find(L"Pdf difference:") != std::wstring::npos)
            warnings += L"Warning: " + line;
    }
    return warnings;
}

std::string SignerInterface::ComputeFileChecksum(const std::wstring& path)
{
    if (!CUtils::FileExists(path))
        throw std::runtime_error("File does not exist: " + Utf8(path));
    // Optional, so that only opening the file lies inside the try block: an error while reading is
    // not reported as a failure to open.
    std::optional<FileInputStream> input;
    try {
        input.emplace(path);
    } catch (const std::exception&) {
        throw std::runtime_error("Failed to open file for CRC computation: " + Utf8(path));
    }
    Crc32 crc;
    unsigned char piece[ChecksumPieceSize];
    // Read piece by piece, so memory use does not grow with the size of the file.
    for (int64_t count; (count = input->Read(piece, sizeof piece)) > 0;)
        crc.Update(piece, static_cast<unsigned int>(count));
    std::string key = HexDigits(crc.Value());
    DirEntry entry;
    // The size keeps apart files of different length that share a CRC-32: 5000 bytes with the
    // checksum 0x1A2B give "00001a2b-5000". If the size cannot be had, the key is the checksum
    // alone.
    if (CUtils::FileInfo(path, entry) == 0) {
        key += '-';
        key += std::to_string(entry.size);
    }
    return key;
}
