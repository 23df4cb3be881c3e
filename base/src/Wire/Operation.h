#pragma once
// The "operation" entry of the data commands ('KXC1', 'KXC2', 'KXC4'): its
// whole text is compared with "get", then with "set", by the host's text
// comparison in case mode 1.
#include "GS/GSTypes.h"

namespace KorvexBase {

struct OperationHandlers {
    GSErrCode (*get)(GSHandle list, GSPtr result) = nullptr;
    GSErrCode (*set)(GSHandle list) = nullptr;
};

// The host's error when the entry is missing; 0 without doing anything when it
// is no text; the answer of the operation it names; APIERR_BADPARS for any other text.
GSErrCode DispatchOperation(GSHandle list, GSPtr result, const OperationHandlers& handlers);

} // namespace KorvexBase
