#include "Crypto/CipherTransformation.h"

CipherTransformation::~CipherTransformation() = default;
