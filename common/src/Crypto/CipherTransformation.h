#pragma once
// A transformation built on a block cipher's block function.
#include "Crypto/MTransformation.h"
#include "Library/DLLExport.h"

class DLLExport CipherTransformation : public MTransformation {
public:
    ~CipherTransformation() override;
    // Runs one block through the block function chosen at construction; 0 on
    // success, else the cipher's error code.
    virtual int ProcessBlock(const unsigned char* in, unsigned char* out) = 0;
};
