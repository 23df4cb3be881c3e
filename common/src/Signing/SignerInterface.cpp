/*
 * Signs PDF files through the Java signer. Sign creates the task file, has BuildDocumentList find
 * the place for each signature, writes everything as one JSON task and runs the signer once for
 * all documents. Finding the places may itself run the signer, once for each file whose content is
 * not yet in the cache. Standard exceptions from any of these steps end in Sign, which turns them
 * into its error message and returns false.
 */
#include "Signing/SignerInterface.h"

#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <optional>
#include <stdexcept>

#include "Config/KXLogger.h"
#include "Library/utils.h"
#include "Signing/JavaSignerHelper.h"
#include "Signing/SignerProgressEvent.h"
#include "Signing/SignerTaskFile.h"

namespace {

const char* const SignName = "SignerInterface::Sign";

const wchar_t* const SignFailurePrefix = L"Failed to sign the PDF using the external Java signer: ";
const wchar_t* const ErrorPhrase = L"An error occurred";

// Carries only the paths and the placement. The image, reason, location and contact of a document
// are not written here; the signer gets them once, from the request, at the top level of the task.
Json::Value DocumentJson(const KXConfigPdfParameters& document)
{
    Json::Value json(Json::objectValue);
    json["input"] = document.input;
    json["output"] = document.output;
    json["page"] = document.page;
    Json::Value rect(Json::objectValue);
    rect["x"] = document.x;
    rect["y"] = document.y;
    rect["width"] = document.width;
    rect["height"] = document.height;
    json["rect"] = rect;
    json["angle"] = document.angle;
    json["imageId"] = document.imageId;
    return json;
}

// The angle without its fraction; one beyond the range of int (or not a number) is 0.
int TruncatedAngle(float angle)
{
    // The bound is 2 to the power of 31, which float holds exactly; converting anything beyond it
    // to int would be undefined. 89.9 gives 89, -89.9 gives -89, and a NaN fails the comparison
    // and gives 0.
    return std::fabs(angle) < 2147483648.0f ? static_cast<int>(angle) : 0;
}

void PlaceOn(KXConfigPdfParameters& document, const ImageDataDump& image)
{
    document.page = image.Page;
    document.x = image.QRCodeRectangle.X;
    document.y = image.QRCodeRectangle.Y;
    document.width = image.QRCodeRectangle.Width;
    document.height = image.QRCodeRectangle.Height;
    document.angle = TruncatedAngle(image.Angle);
    document.imageId = image.Identificator;
}

void SendFailure(ISignerProgressListener& listener, const std::wstring& message, const std::wstring& path)
{
    SignerProgressEvent event;
    event.code = SignerProgressEvent::EJavaSignerFailed;
    event.message = message;
    event.fileName = CUtils::GetFileNameFromPath(path);
    listener.OnSignerProgressEvent(event);
}

// The last line of the output that begins with a letter or a digit other than 0;
// the whole output when there is none.
std::wstring LastMessageLine(const std::wstring& output)
{
    const std::vector<std::wstring> lines = CUtils::Split(output, L'\n', false, false);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Compares character codes only: an empty line or one beginning with a carriage return, a
        // blank, "-" or "0" is passed over, while one beginning with "=" or "[" is accepted.
        if (!line->empty() && (*line)[0] > L'0')
            return *line;
    }
    return output;
}

} // namespace

bool SignerInterface::IsJavaInstalled()
{
    return !JavaSignerHelper().FindJava().empty();
}

std::string SignerInterface::BuildTaskJson(const std::string& type, const KXConfigPdfParameters& request,
    const std::vector<KXConfigPdfParameters>& documents)
{
    if (type != "qrdetect" && type != "sign")
        throw std::invalid_argument("Invalid task type: " + type);
    // Sign relies on this check: when every path was missing, the list is empty and the run ends
    // here, before the signer starts and before the last document's index is computed.
    if (documents.empty())
        throw std::invalid_argument("Document parameters cannot be null or empty.");
    Json::Value task(Json::objectValue);
    task["task"] = type;
    task["documents"] = Json::Value(Json::arrayValue);
    for (const KXConfigPdfParameters& document : documents)
        task["documents"].append(DocumentJson(document));
    task["tempdir"] = request.tempdir;
    task["thumbprint"] = request.thumbprint;
    task["tsa"] = request.tsa;
    task["tsaUser"] = request.tsaUser;
    task["tsaPass"] = request.tsaPass;
    task["reason"] = request.reason;
    task["location"] = request.location;
    task["contact"] = request.contact;
    task["image"] = request.image;
    task["toIncludeSignature"] = request.toIncludeSignature;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "  ";
    return Json::writeString(writer, task);
}

bool SignerInterface::Sign(std::vector<std::wstring>& paths, KXConfigPdfParameters& request,
    std::wstring& errorMessage, ISignerProgressListener& listener)
{
    try {
        // The temporary folder is set on a copy, so the caller's request stays as it was.
        KXConfigPdfParameters copy = request;
        // Created before the JSON is built, because the task text has to name this folder.
        SignerTaskFile task(SignName);
        copy.tempdir = CUtils::WstringToStringUTF8(task.Folder());
        const std::vector<KXConfigPdfParameters> documents =
            BuildDocumentList(paths, copy.image, copy.output, copy.reason, copy.location, copy.contact, listener);
        task.Write(BuildTaskJson("sign", copy, documents));
        const CommandResult result = task.Run(&listener);
        if (result.exitCode == 0)
            return true;
        errorMessage = result.output.empty() ? L"Unknown error occurred." : result.output;
        // With the phrase, the message is everything from it to the end of the output, and the
        // listener is told which file failed. Without it, the message is the last telling line and
        // no failure event is sent from here.
        const size_t phrase = errorMessage.find(ErrorPhrase);
        if (phrase == std::wstring::npos) {
            errorMessage = LastMessageLine(errorMessage);
            return false;
        }
        errorMessage = errorMessage.substr(phrase);
        // The files the signer got, in order; it stopped at the one after those it signed.
        const size_t failed = std::min(static_cast<size_t>(std::max(result.signedFiles, 0)), documents.size() - 1);
        // With three documents and one signed, the index is min(1, 2) = 1, the second document. A
        // count of 3 is held to index 2, and a negative count is taken as 0.
        SendFailure(listener, errorMessage, CUtils::StringUTF8ToWstring(documents[failed].input));
        return false;
    } catch (const std::exception& error) {
        errorMessage = SignFailurePrefix + CUtils::StringUTF8ToWstring(error.what());
        return false;
    }
}

std::vector<KXConfigPdfParameters> SignerInterface::BuildDocumentList(const std::vector<std::wstring>& paths,
    const std::string& image, const std::string& output, const std::string& reason, const std::string& location,
    const std::string& contact, ISignerProgressListener& listener)
{
    std::vector<KXConfigPdfParameters> documents;
    // Missing files are left out, so the result can be shorter than the list of paths and its
    // indexes need not match theirs. An analysis that throws is not caught here: one such file
    // ends the whole Sign call before anything is signed.
    for (const std::wstring& path : paths) {
        if (!CUtils::FileExists(path)) {
            KX_LOG(false, "PDF file not found: {0}", path);
            SendFailure(listener, L"PDF file not found: " + path, path);
            continue;
        }
        // The analysis warnings are not passed on when signing; they end with this pass of the
        // loop.
        std::wstring warnings;
        const std::vector<ImageDataDump> images = GetFoundImages(path, warnings);
        KXConfigPdfParameters document;
        document.input = CUtils::WstringToStringUTF8(path);
        document.output = output;
        document.image = image;
        document.reason = reason;
        document.location = location;
        document.contact = contact;
        // The last image found decides the placement.
        if (!images.empty())
            PlaceOn(document, images.back());
        // A file without QR images is still added and keeps the default placement of
        // KXConfigPdfParameters.
        documents.push_back(std::move(document));
    }
    return documents;
}
