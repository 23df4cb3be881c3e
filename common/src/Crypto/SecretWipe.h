#pragma once
// Forgetting a secret held in a string: its bytes are overwritten in a way the
// compiler may not leave out, then the string is emptied.
#include <string>

namespace SecretWipe {

void Wipe(std::string& secret);
void Wipe(std::wstring& secret);

} // namespace SecretWipe
