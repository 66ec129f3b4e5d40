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

// Edits that turn one name into the other: insertions, deletions, substitutions and swaps
// of two neighbouring letters (the usual slips of a typist), ignoring case. Takes the
// product of the lengths in time and memory: bound long names before asking.
std::size_t slipDistance(const std::string& a, const std::string& b);

// The name among `known` that `asked` is most likely a slip for (a letter left out, added,
// changed or two swapped, up to about one in four), for a "did you mean" hint; empty when
// none is that close. Case is ignored.
std::string nearestName(const std::string& asked, const std::vector<std::string>& known);

// While one lives, the lines reportProblem is given are kept here instead of printed: a
// loader that builds from a file says what went wrong at the place in the file that caused
// it, not in the library's words on stderr. They nest; the innermost keeps the lines.
class HeldReports {
  public:
    HeldReports();
    ~HeldReports();
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;
    const std::vector<std::string>& lines() const { return held; }

  private:
    friend void reportProblem(const std::string& message);
    std::vector<std::string> held;
    HeldReports* outer;
};

} // namespace kivo
