/*
 * Frees the memo's host handles through one call, which both Release and the destructor reach.
 */
#include "Handlers/ElementMemo.h"

#include "Api/HostFunctionList.h"

ElementMemo::~ElementMemo()
{
    Release();
}

void ElementMemo::Release()
{
    Host_DisposeMemo(&m_memo);
}
