// The host functions as the add-on calls them: each one is a call through its slot
// of the host function table, with the module token first. An empty slot (or no
// table yet) answers APIERR_NOTSUPPORTED.
#include <utility>

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "Binding/HostTable.h"

namespace Binding {

namespace {

// The slot's function type: the add-on's function with the module token in front.
template <typename Function>
struct SlotFunction;

template <typename... Arguments>
struct SlotFunction<GSErrCode (*)(Arguments...)> {
    using Type = GSErrCode (*)(Host::ModuleToken, Arguments...);
};

template <std::size_t Slot, typename Function, typename... Arguments>
GSErrCode CallSlot(Arguments&&... arguments)
{
    void* slot = HostTable::Slot(Slot);
    if (slot == nullptr)
        return APIERR_NOTSUPPORTED;
    const auto function = reinterpret_cast<typename SlotFunction<Function>::Type>(slot);
    return function(HostTable::Token(), std::forward<Arguments>(arguments)...);
}

} // namespace

} // namespace Binding

#define KX_HOST_FUNCTION_DEFINITION(slot, name, parameters, arguments) \
    GSErrCode name parameters \
    { \
        return Binding::CallSlot<slot, decltype(&name)> arguments; \
    }
KX_HOST_FUNCTIONS(KX_HOST_FUNCTION_DEFINITION)
#undef KX_HOST_FUNCTION_DEFINITION
