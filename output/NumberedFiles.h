#pragma once

#include <functional>
#include <string>

namespace kivo {

// Numbered files in the working folder (kivo-0001.png, kivo-samples-0001.csv, ...), each
// made under the next number that no file or link has.
class NumberedFiles {
  public:
    // nameFor(n): the file name of number n (n is 1 or more).
    explicit NumberedFiles(std::string (*nameFor)(int number)) : nameFor(nameFor) {}
    // The first name from the last one handed out on that nothing has; the next call starts
    // after it.
    std::string nextName();
    // Writes under nextName() through `writeNew`, which must create the file only where
    // nothing has the name (FileCreation::OnlyNew) and return why not, empty when written.
    // A name taken between the look and the write (a file, or a planted link) moves it to the
    // next number. Returns the name; empty, after a kivo: line naming `what`, when it cannot.
    std::string write(const std::function<std::string(const std::string& name)>& writeNew,
                      const std::string& what);

  private:
    std::string (*nameFor)(int);
    int next = 1;
};

} // namespace kivo
