/*
 * Registers a factory whose stores have no file.
 */
#include "Config/Config_Dummy.h"

void Config_Dummy::Initialize()
{
    RegisterFactory(&Config_Dummy::Create);
}

ConfigImpl* Config_Dummy::Create()
{
    ConfigImpl* store = new Config_Dummy();
    // The store is handed out already marked initialised.
    store->Reset();
    return store;
}
