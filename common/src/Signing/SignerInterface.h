#pragma once
// The library's exported entry for the Java signer "kxsigner.jar": whether a Java
// runtime for it is installed, the analysis of PDF files for QR codes and their
// lock level, and signing PDF files at the place of their last QR code.
//
// Each run of the signer gets its own private folder holding one encrypted task
// file (the request as JSON, the time-stamp password included); the folder is
// removed after the run, whatever the outcome.
//
// Analyses are cached per file content (QrResultCache) for the life of the
// process: a file is analysed once, also when several threads ask for it at
// the same time, and a copy under another name is answered from the cache. An
// analysis that fails is not cached.
//
// Texts "qrdetect" and "sign" name the signer's two tasks.
#include <string>
#include <vector>

#include "Library/DLLExport.h"
#include "Signing/KXConfigPdfParameters.h"
#include "Signing/QrDetectionRecords.h"

class ISignerProgressListener;

class DLLExport SignerInterface {
public:
    // Results of Analyze.
    static constexpr int AnalysisFoundCodes = 1;
    static constexpr int AnalysisFoundNothing = 0;
    static constexpr int AnalysisFailed = -30;

    SignerInterface() = default;

    // True when a usable Java runtime is found.
    bool IsJavaInstalled();

    // The task file's JSON text (two-blank indentation) for the type "qrdetect" or
    // "sign": the task, the documents, then the request's members. Another type,
    // or no document, fails with std::invalid_argument.
    std::string BuildTaskJson(const std::string& type, const KXConfigPdfParameters& request,
        const std::vector<KXConfigPdfParameters>& documents);

    // The QR images the signer finds in the PDF, from the cache when its content
    // was analysed before. `warnings` receives the signer's warning lines (left
    // unchanged on a cache hit). Throws std::runtime_error when the file is
    // missing, the signer cannot run or fails, or its output cannot be read.
    std::vector<ImageDataDump> GetFoundImages(const std::wstring& path, std::wstring& warnings);
    // The lock level found by an earlier analysis of the file's content; 0 when
    // there was none yet. Never runs the signer.
    int GetDocumentLockLevel(const std::wstring& path);
    // Analyses the first path of the list and appends what it found to the report
    // (UTF-8): AnalysisFoundCodes (also for an empty list), AnalysisFoundNothing
    // (no QR codes, or the file is missing) or AnalysisFailed (the report is then
    // replaced by the error).
    int Analyze(const std::vector<std::wstring>& paths, std::string& report);
    // One analysis, without the cache; the level goes to `lockLevel` when given.
    std::vector<ImageDataDump> GetQRCodeImagesFromPdfWithJava(const std::wstring& path, std::wstring& warnings,
        int* lockLevel = nullptr);

    // Readers of the signer's console output. ParseQrResults throws
    // std::runtime_error ("Failed to parse JSON output: ...") for results it
    // cannot read; the others never throw.
    std::vector<ImageDataDump> ParseQrResults(const std::wstring& output);
    int ParseDocumentLockLevel(const std::wstring& output);
    std::wstring CollectSignerWarnings(const std::wstring& output);

    // The CRC-32 of the file as eight lower-case hex digits, most significant
    // byte first, then "-" and the size in bytes. Throws std::runtime_error when
    // the file is missing or cannot be read.
    std::string ComputeFileChecksum(const std::wstring& path);

    // Signs the files in one run of the signer, each at the place of the last QR
    // image found in it. Every event of the run reaches the listener; a file that
    // does not exist is reported (event -13) before the run and left out. True
    // when the signer exited with 0; else `errorMessage` says why.
    bool Sign(std::vector<std::wstring>& paths, KXConfigPdfParameters& request, std::wstring& errorMessage,
        ISignerProgressListener& listener);
    // One document per existing file, placed on its last QR image; each missing
    // file is reported to the listener (event -13) instead.
    std::vector<KXConfigPdfParameters> BuildDocumentList(const std::vector<std::wstring>& paths,
        const std::string& image, const std::string& output, const std::string& reason, const std::string& location,
        const std::string& contact, ISignerProgressListener& listener);
};
