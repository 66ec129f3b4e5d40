#pragma once

#include <string>

namespace kivo {

// Tells the user about a failure they would otherwise puzzle over (a missing image, no
// display, a part that will never be drawn): one line on stderr, starting "kivo:". Normal
// runs print nothing, so every call here marks something that went wrong.
void reportProblem(const std::string& message);

} // namespace kivo
