/*
 * Sends a storage's parameter values to the host's open parameter list and moves the resulting
 * list into an element memo. The caller constructs OpenParameterList, checks its OpenResult and
 * passes it to ApplyLibPartParameters, which does not look at that result itself. Each stored
 * record then travels in one ChangeParamRecord, which carries the name and is refilled for each
 * array item. An error returns at once and leaves the closing to the list's destructor. The memo
 * is touched only after every change and the fetch of the result have succeeded.
 */
#include "Handlers/LibPartParameters.h"

#include <algorithm>
#include <string>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Elements/TParametersStorage.h"
#include "GS/Blocks.h"
#include "GS/UniString.h"

namespace {

// The record's value as text for the host; cut to the record's capacity.
void SetText(Host::ChangeParamRecord& change, const std::wstring& text)
{
    const std::u16string units = GS::UniString::FromWide(text).Units();
    // The capacity is counted in UTF-16 units, and one is held back for the terminator written
    // below.
    const std::size_t length = std::min(units.size(), std::size(change.text) - 1);
    std::copy_n(units.begin(), length, change.text);
    change.text[length] = u'\0';
}

GSErrCode Send(const Host::ChangeParamRecord& change)
{
    return ACAPI_Goodies(APIAny_ChangeAParameterID, const_cast<Host::ChangeParamRecord*>(&change), nullptr, nullptr);
}

// Each value of an array parameter, row by row; the first failure ends it. Values
// that the storage does not hold are refused rather than read past its pools.
GSErrCode ChangeArray(const TParametersStorage& storage, const TParameterRecord& record, Host::ChangeParamRecord& change)
{
    // The string flag decides which pool `start` points into: the storage's strings or its
    // doubles.
    const bool text = (record.kind & TParameterRecord::EString) != 0;
    // A negative start counts as 0, since the cast to an unsigned type would otherwise turn it
    // into a huge index.
    std::size_t next = static_cast<std::size_t>(std::max<int32_t>(record.start, 0));
    const std::size_t available = text ? static_cast<std::size_t>(storage.GetStringCount()) : storage.doubles.size();
    for (Int32 row = 1; row <= record.value.dimensions.first; ++row) {
        // `next` runs on across rows. With start 4 and dimensions 2 by 3, row 1 takes items 4 to 6
        // and row 2 takes items 7 to 9. A dimension of 0 sends nothing and succeeds.
        for (Int32 column = 1; column <= record.value.dimensions.second; ++column, ++next) {
            // Checked before each read, so the values ahead of the missing one have already been
            // sent when this refuses.
            if (next >= available)
                return APIERR_BADPARS;
            change.index1 = row;
            change.index2 = column;
            if (text)
                SetText(change, storage.GetStringParam(static_cast<int>(next)));
            else
                change.value = storage.doubles[next];
            if (const GSErrCode error = Send(change); error != NoError)
                return error;
        }
    }
    return NoError;
}

GSErrCode ChangeParameter(const TParametersStorage& storage, const TParameterRecord& record)
{
    Host::ChangeParamRecord change;
    const std::string name = static_cast<const char*>(record.name);
    std::copy_n(name.begin(), std::min(name.size(), sizeof change.name - 1), change.name);
    // Arrays may carry the string flag as well, so the array bit is tested first and ChangeArray
    // sorts out the value type.
    if ((record.kind & TParameterRecord::EArray) != 0)
        return ChangeArray(storage, record, change);
    // A single value is addressed as row 1, column 1.
    change.index1 = 1;
    change.index2 = 1;
    if (record.kind == TParameterRecord::EString)
        SetText(change, storage.GetStringParam(record.value.stringIndex));
    else
        change.value = record.value.number;
    return Send(change);
}

// Replaces the memo's handle by the new one, freeing the old.
template <typename Item>
void Replace(Item**& held, Item** replacement)
{
    GS::DisposeHandle(reinterpret_cast<GSHandle>(held));
    held = replacement;
}

} // namespace

// The initialisers rely on the order in which the class declares its members: m_openResult has to
// be set before m_open is derived from it.
OpenParameterList::OpenParameterList(Int32 libraryPart)
    : m_openResult(ACAPI_Goodies(APIAny_OpenParametersID, &libraryPart, nullptr, nullptr))
    , m_open(m_openResult == NoError)
{
}

OpenParameterList::~OpenParameterList()
{
    Close();
}

GSErrCode OpenParameterList::Close()
{
    if (!m_open)
        return NoError;
    // Cleared before the host is asked, so that the destructor does not close a second time, even
    // when this close fails.
    m_open = false;
    return ACAPI_Goodies(APIAny_CloseParametersID, nullptr, nullptr, nullptr);
}

GSErrCode ApplyLibPartParameters(const TParametersStorage& storage, OpenParameterList& list, API_ElementMemo& memo)
{
    for (const TParameterRecord& record : storage.records)
        if (const GSErrCode error = ChangeParameter(storage, record); error != NoError)
            return error;
    // These receive the host's new handles. Until the fetch succeeds the memo keeps its own.
    Host::LibraryParameter** parameters = nullptr;
    double** values = nullptr;
    char16_t** texts = nullptr;
    if (const GSErrCode error = ACAPI_Goodies(APIAny_GetActParametersID, &parameters, &values, &texts); error != NoError)
        return error;
    // From here on the memo holds the new handles, also when the close below reports an error.
    Replace(memo.parameters, parameters);
    Replace(memo.arrayValues, values);
    Replace(memo.arrayTexts, texts);
    // Closed here rather than left to the destructor, because only this way does the caller get
    // the host's answer.
    return list.Close();
}
