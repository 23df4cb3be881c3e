#pragma once
// The host's editing of a library part's parameter list, one list at a time:
// OpenParameterList opens it ('OPAR') and closes it ('CPAR') whenever the opening
// succeeded, also when a change failed or an exception passes, so that a failed
// request never leaves a list open for the next one. ApplyLibPartParameters sets
// every parameter of a record's storage in the open list and puts the resulting
// list into the element's memo.
#include "GS/GSTypes.h"

struct API_ElementMemo;
class TParametersStorage;

class OpenParameterList {
public:
    explicit OpenParameterList(Int32 libraryPart);
    ~OpenParameterList();
    OpenParameterList(const OpenParameterList&) = delete;
    OpenParameterList& operator=(const OpenParameterList&) = delete;

    // The host's answer to the opening.
    GSErrCode OpenResult() const { return m_openResult; }
    // Closes the list; the host's answer (NoError when it was not open).
    GSErrCode Close();

private:
    GSErrCode m_openResult;
    bool m_open;
};

// For each parameter of the storage, in order, each value ('CHGP'; arrays row by
// row from the parameter's first value); the first failed change ends it with its
// code. Then the resulting list ('GPAR') replaces the memo's parameters with their
// array numbers and texts, and the list is closed: the answer of the close, or of
// the failed 'GPAR'.
GSErrCode ApplyLibPartParameters(const TParametersStorage& storage, OpenParameterList& list, API_ElementMemo& memo);
