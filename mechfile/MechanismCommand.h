#pragma once

#include <string>

namespace kivo {

// What a file looked like when last read, to tell when it changed: its time of change (to
// the nanosecond), size and file number, which an editor's save alters whether it writes
// in place or renames a new file over the old one.
struct FileStamp {
    bool exists = false;
    bool regular = false; // a plain file: reading it cannot block
    long long seconds = 0, nanoseconds = 0, size = 0, inode = 0;
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && regular == o.regular && seconds == o.seconds &&
               nanoseconds == o.nanoseconds && size == o.size && inode == o.inode;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp stampOf(const std::string& path);

class Mechanism;

// The camera as a file's stage asks, before the first frame: its start view (the file's
// angles, in degrees; given none, the stage's first view, turned round to face the front
// of the first linkage that stands up when that view would show it edge on or from
// behind), its target, and its framing.
void placeFileCamera(Mechanism& m);

// The kivo command: `kivo FILE.yaml [options]` shows the mechanism the file describes, with
// the stage's options (--screenshot, --record, --export, --size, --overlay, ...), and
// rebuilds it whenever the file is saved, keeping the camera and the animation time. A
// file that no longer reads leaves the last good mechanism on screen, its error in the
// window and on stderr. Returns the exit status: 2 for a wrong command line or a file that
// does not read at start (no window opens), 1 for an output not made, else 0.
int runMechanismCommand(int argc, char** argv);

} // namespace kivo
