#pragma once
// Ends the IFC definition manager when the library is unloaded: one static object
// of this class (in its source) runs IFCDefinitionManager::Deinitialize when it is
// destroyed.
class IFCDefinitionManagerCleaner {
public:
    IFCDefinitionManagerCleaner() = default;
    ~IFCDefinitionManagerCleaner();
    IFCDefinitionManagerCleaner(const IFCDefinitionManagerCleaner&) = delete;
    IFCDefinitionManagerCleaner& operator=(const IFCDefinitionManagerCleaner&) = delete;
};
