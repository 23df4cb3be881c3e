/*
 * Ties the manager's life to static destruction: destroying g_cleaner deletes the registered
 * manager.
 */
#include "UserData/IFCDefinitionManagerCleaner.h"

#include "UserData/IFCDefinitionManager.h"

namespace {

const IFCDefinitionManagerCleaner g_cleaner;

} // namespace

IFCDefinitionManagerCleaner::~IFCDefinitionManagerCleaner()
{
    IFCDefinitionManager::Deinitialize();
}
