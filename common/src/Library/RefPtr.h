#pragma once
// The library's reference-counted pointer: the object is deleted when the last
// reference is released.
#include <memory>

template <class T>
using RefPtr = std::shared_ptr<T>;
