#pragma once
// An element memo that this code owns: its host handles are released when it
// ends, or earlier with Release.
#include "Api/ElementTypes.h"

class ElementMemo {
public:
    ElementMemo() = default;
    ~ElementMemo();
    ElementMemo(const ElementMemo&) = delete;
    ElementMemo& operator=(const ElementMemo&) = delete;

    API_ElementMemo& Get() { return m_memo; }
    // Releases the handles; the memo is empty after.
    void Release();

private:
    API_ElementMemo m_memo;
};
