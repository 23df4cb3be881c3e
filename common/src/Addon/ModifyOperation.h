#pragma once
// One POST on an element route, run by the host as one undo step: deletions
// ("delete_elements"), then the posted elements ("elements", or the body itself
// as one element on a route with an id). Perform answers the request.
#include <string>

#include <json/value.h>

#include "Addon/UndoableOperation.h"
#include "Elements/TElementType.h"
#include "Library/DLLExport.h"

class ElementHandlerBase;
class HTTPRequest;

class DLLExport ModifyOperation : public UndoableOperation {
public:
    static constexpr const wchar_t* DefaultName = L"Modify elements";

    // The request may be null (the answer is then only computed).
    ModifyOperation(ElementHandlerBase* handler, HTTPRequest* request, TElementType type, Json::Value body,
        std::string id);

    void Perform() override;
    // The body's "operation_name", else DefaultName.
    std::wstring GetName() override;
    // Applies the body; the answer (null when there is nothing to report).
    // Throws what the handler throws; a failed batch keeps what it wrote.
    Json::Value Apply();
    // The refusal of the first element the body would create without what its kind
    // needs, or write with values its kind refuses (ElementHandlerBase::WriteRefusal);
    // empty when there is none.
    std::string WriteRefusal() const;

private:
    Json::Value ApplyElements(const Json::Value& elements);
    // The "elements" of a batch: on a route without id; null for a body that is
    // one element.
    const Json::Value* Batch() const;
    // A body that only deletes has no element to write.
    bool OnlyDeletes() const;

    ElementHandlerBase* m_handler;
    HTTPRequest* m_request;
    TElementType m_type;
    Json::Value m_body;
    std::string m_id;
    std::wstring m_name = DefaultName;
};
