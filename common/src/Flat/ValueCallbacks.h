#pragma once
// The records of host answers that carry a code and texts only: what the
// waiting side reads of each is its Outcome's code, and the first text, and
// both texts.
#include "Flat/CompletableBase.h"

namespace Flat {

class IntCallback final : public CompletableBase {};
class StringCallback final : public CompletableBase {};
class StringsCallback final : public CompletableBase {};

} // namespace Flat
