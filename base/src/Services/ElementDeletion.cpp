/*
 * Packs the GUIDs into one block of element headers, so the host deletes them in a single call.
 */
#include "Services/ElementDeletion.h"

#include "Api/ErrorCodes.h"
#include "Api/HostFunctionList.h"
#include "GS/Blocks.h"

namespace KorvexBase {

GSErrCode DeleteElements(const std::vector<API_Guid>& elements, Int32 type)
{
    GSHandle handle = GS::NewHandle(elements.size() * sizeof(Host::ElementHeader));
    if (handle == nullptr)
        return APIERR_MEMFULL;
    // The host takes a handle, a pointer to the block's pointer, hence the double indirection.
    auto** headers = reinterpret_cast<Host::ElementHeader**>(handle);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        (*headers)[i] = Host::ElementHeader{};
        (*headers)[i].type = type;
        (*headers)[i].guid = elements[i];
    }
    const GSErrCode result = ACAPI_Element_Delete(headers, static_cast<Int32>(elements.size()));
    // Disposed of whether or not the deletion succeeded.
    GS::DisposeHandle(handle);
    return result;
}

} // namespace KorvexBase
