#pragma once

#include <string>
#include <vector>

namespace kivo {

// Tells the user about a failure they would otherwise puzzle over (a missing image, no
// display, a part that will never be drawn): one line on stderr, starting "kivo:". Normal
// runs print nothing, so every call here marks something that went wrong.
// Control characters in the message (from file names) are written escaped, C style.
void reportProblem(const std::string& message);

// The text with its control characters written as \n, \r, \t or \xNN and each
// backslash doubled, so that it prints as one line.
std::string escapedForOneLine(const std::string& text);

// The name among `known` that `asked` is most likely a slip for (a letter left out, added,
// changed or two swapped, up to about one in four), for a "did you mean" hint; empty when
// none is that close. Case is ignored.
std::string nearestName(const std::string& asked, const std::vector<std::string>& known);

} // namespace kivo
