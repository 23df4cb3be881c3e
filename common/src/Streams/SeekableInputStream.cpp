/*
 * Holds the destructor's definition, which adds no cleanup of its own.
 */
#include "Streams/SeekableInputStream.h"

SeekableInputStream::~SeekableInputStream() = default;
