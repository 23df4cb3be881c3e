// The add-on's compiled resources, for the fuzz programs that run the tools
// add-on's code without its resource file: none.
#include <cstddef>

extern const unsigned char kAddonResourceBlob[] = {0};
extern const std::size_t kAddonResourceBlobSize = 0;
