#pragma once

#include <string>
#include <vector>

namespace kivo {

// The one way the library and its tools write a file: the bytes go into a new file beside
// the target, every write and the close are checked, and only then is it renamed over the
// target. On any failure only that new file is removed, so whatever stood at the name
// before is untouched: an earlier picture is not lost, and a link still points where it did
// at a target that is unchanged. A size limit (SIGXFSZ, ignored from the first write on) is
// an error like a full disk, not the end of the program.
//
// A link is written through: its target is replaced, the link stays. A name that leads to
// something other than a file (a device such as /dev/full, a pipe) is written in place, as
// renaming over it would replace the device.

enum class FileCreation {
    Replace, // whatever file has the name is replaced once the new one is whole
    OnlyNew  // the name is taken only where nothing (no file, no link) has it
};

// Empty when written, else why not (strerror's text; "File exists" for an OnlyNew name that
// is taken).
std::string writeFileChecked(const std::string& path, const std::vector<unsigned char>& bytes,
                             FileCreation creation = FileCreation::Replace);

// An output callback for stb_image_write's *_to_func writers: appends the encoded bytes to
// the std::vector<unsigned char> given as context, so that they are written here, where
// each write is checked (stb's own file writer ignores what fwrite and fclose return).
void appendEncodedBytes(void* context, void* data, int size);

} // namespace kivo
