/*
 * Turns one posted JSON body into handler calls and the handler's outcome into the HTTP answer.
 * Perform is the outer step: it runs Apply and maps a result to 200 and a KXException to 500.
 * Apply deletes first, then writes a batch or a single element. WriteRefusal walks the same body
 * by the same rules without writing, so a change to how Apply picks its elements has to be made
 * there too.
 */
#include "Addon/ModifyOperation.h"

#include <utility>

#include "Addon/ElementHandlerBase.h"
#include "Diagnostics/exceptions.h"
#include "Library/utils.h"
#include "Network/HTTPRequest.h"

ModifyOperation::ModifyOperation(ElementHandlerBase* handler, HTTPRequest* request, TElementType type,
    Json::Value body, std::string id)
    : m_handler(handler)
    , m_request(request)
    , m_type(type)
    , m_body(std::move(body))
    , m_id(std::move(id))
{
}

std::wstring ModifyOperation::GetName()
{
    // The object test comes first because isMember may be asked only of an object or a null value.
    if (m_body.isObject() && m_body.isMember("operation_name") && m_body["operation_name"].isString())
        return CUtils::StringUTF8ToWstring(m_body["operation_name"].asString());
    return m_name;
}

void ModifyOperation::Perform()
{
    try {
        const Json::Value answer = Apply();
        if (m_request == nullptr)
            return;
        if (answer.isNull())
            m_request->Respond(200);
        else
            m_request->RespondJson(answer);
    } catch (const KXException& exception) {
        if (m_request)
            m_request->RespondJson(ElementHandlerBase::ErrorBody(exception), 500);
    }
}

Json::Value ModifyOperation::Apply()
{
    if (!m_body.isObject())
        throw KXException(0, "Missing header info");
    // Deletions come before the writes, and a later write that throws does not bring the deleted
    // elements back here.
    if (m_body.isMember("delete_elements"))
        m_handler->HandleElementsDelete(m_type, m_body["delete_elements"]);
    if (const Json::Value* elements = Batch())
        return ApplyElements(*elements);
    Json::Value answer;
    // The answer is still null here, which Perform sends as a bare 200.
    if (OnlyDeletes())
        return answer;
    const std::string written = m_handler->HandleElementSet(m_type, ElementHandlerBase::SingleElement, m_id, m_body);
    if (!written.empty())
        answer["id"] = written;
    return answer;
}

std::string ModifyOperation::WriteRefusal() const
{
    if (!m_body.isObject())
        return {};
    if (const Json::Value* elements = Batch()) {
        // ApplyElements writes nothing for such a value, so there is nothing to refuse.
        if (!elements->isArray() && !elements->isObject())
            return {};
        for (auto entry = elements->begin(); entry != elements->end(); ++entry) {
            const std::string key = elements->isArray() ? std::string() : entry.name();
            if (std::string refusal = m_handler->WriteRefusal(m_type, key, *entry); !refusal.empty())
                return refusal;
        }
        return {};
    }
    return OnlyDeletes() ? std::string() : m_handler->WriteRefusal(m_type, m_id, m_body);
}

const Json::Value* ModifyOperation::Batch() const
{
    // The pointer leads into m_body and holds as long as the body is not changed. On a route with
    // an id, "elements" is not looked at and the body counts as one element.
    return m_id.empty() && m_body.isMember("elements") ? &m_body["elements"] : nullptr;
}

bool ModifyOperation::OnlyDeletes() const
{
    return m_body.isMember("delete_elements") && !m_body.isMember("header");
}

Json::Value ModifyOperation::ApplyElements(const Json::Value& elements)
{
    Json::Value answer;
    if (!elements.isArray() && !elements.isObject())
        return answer;
    const int count = static_cast<int>(elements.size());
    int index = 0;
    for (auto entry = elements.begin(); entry != elements.end(); ++entry, ++index) {
        // The batch size sits above the flag bits. Of three elements, index 0 also gets the first
        // flag, index 2 the last flag and index 1 neither; a lone element gets both.
        int flags = count << ElementHandlerBase::BatchSizeShift;
        if (index == 0)
            flags |= ElementHandlerBase::FlagFirstOfBatch;
        if (index == count - 1)
            flags |= ElementHandlerBase::FlagLastOfBatch;
        const std::string key = elements.isArray() ? std::string() : entry.name();
        const std::string written = m_handler->HandleElementSet(m_type, flags, key, *entry);
        // An element without a written id answers false, so an array answer keeps the positions of
        // the posted array.
        Json::Value result = written.empty() ? Json::Value(false) : Json::Value(written);
        if (elements.isArray())
            answer[index] = std::move(result);
        else
            answer[key] = std::move(result);
    }
    return answer;
}
