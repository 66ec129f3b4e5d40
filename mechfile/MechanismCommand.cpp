#include "mechfile/MechanismCommand.h"

#include "controls/Overlay.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "mechanism/KivoDev.h"
#include "mechfile/MechanismFile.h"
#include "mechfile/SelectableNames.h"
#include "output/Signals.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"
#include "view/Camera.h"
#include "view/Framing.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace kivo {

FileStamp stampOf(const std::string& path) {
    struct stat s {};
    FileStamp stamp;
    if (stat(path.c_str(), &s) != 0) return stamp;
    stamp.exists = true;
    stamp.regular = S_ISREG(s.st_mode);
    stamp.seconds = s.st_mtim.tv_sec;
    stamp.nanoseconds = s.st_mtim.tv_nsec;
    stamp.size = s.st_size;
    stamp.inode = static_cast<long long>(s.st_ino);
    return stamp;
}

namespace {

// A file's error is one line already, its control characters escaped: written as it is.
void sayFileError(const MechanismFileError& e) {
    const std::string line = std::string("kivo: ") + e.what() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Where the first linkage that stands up shows its front (its +z, where its bars stack),
// in the world: a direction, or none (w = -1) when no linkage stands up.
Vec4 standingLinkageFront(Mechanism& m) {
    for (const std::string& name : m.names()) {
        KivoDev* linkage = m.linkage(name);
        if (!linkage) continue;
        Pose world;
        for (KivoDev* d = linkage; d; d = d->carrier) {
            d->recompute();
            world = times(d->pose, world);
        }
        const Vec4 front = world.column(2);
        if (std::hypot(front.x, front.y) > std::fabs(front.z)) return front;
    }
    return {0, 0, 0, -1};
}

} // namespace

void placeFileCamera(Mechanism& m) {
    const StageSettings& s = m.stage();
    if (s.cameraGiven) setCameraStartDegrees(s.cameraDistance, s.cameraElevation, s.cameraAzimuth);
    if (!s.cameraAnglesGiven) {
        // A linkage stood up is drawn to be seen from its front: the stage's first view
        // stays when it shows that side, and turns round to face it when it would show it
        // edge on or from behind.
        const Vec4 front = standingLinkageFront(m);
        const CameraView start = cameraStart();
        const float azimuth = front.w < 0 ? start.azimuth : azimuthFacing(front, start.azimuth);
        if (azimuth != start.azimuth) setCameraStart(start.distance, start.elevation, azimuth);
    }
    if (s.targetGiven) setCameraTarget(s.target[0], s.target[1], s.target[2]);
    if (s.frame) {
        KivoDev* device = s.frameDevice.empty() ? &m.device() : m.subdevice(s.frameDevice);
        if (device) frameDevice(*device, s.frameSeconds, s.frameMargin);
    }
}

namespace {

// Follows the file: reads it again once a change has settled, and rebuilds when what it
// says changed and still reads.
class LiveMechanism {
  public:
    LiveMechanism(std::string path, MechanismDescription first, const std::string& text)
        : file(std::move(path)), lastText(text), stage(first.stage),
          mechanism(buildMechanism(std::move(first))), stamp(stampOf(file)) {}

    Mechanism& current() { return *mechanism; }

    // A change is read only once the file has stayed as it is for a moment: an editor that
    // writes in place empties the file first and writes it in pieces, and neither the empty
    // file nor the first piece is the user's mechanism, nor a mistake of theirs.
    void follow() {
        const FileStamp now = stampOf(file);
        const long ticks = currentTicks();
        if (now != stamp) {
            stamp = now;
            changedAt = ticks;
            unread = true;
            return;
        }
        if (!unread || ticks - changedAt < settleMilliseconds) return;
        unread = false;
        if (!now.exists) return; // gone while an editor replaces it: the next stamp will say
        std::string text;
        bool readable = false;
        try {
            text = readMechanismBytes(file);
            readable = true;
            // Written to while it was read: what was read may be half of it, and the change
            // is read once it settles.
            if (stampOf(file) != now) return;
            if (text == lastText) return;
            MechanismDescription d = readMechanismText(text, file);
            lastText = text;
            rebuild(std::move(d));
            // The error said last no longer holds: one line says so, so that the last thing
            // on stderr is not a mistake already mended.
            if (errorSaid) reportProblem(file + " reads again");
            errorSaid = false;
        } catch (const MechanismFileError& e) {
            // Said once for each text that does not read; what cannot be read at all (a
            // pipe in the file's place) has no text, and is said each time it changes.
            if (readable)
                lastText = text;
            else
                lastText.reset();
            sayFileError(e);
            errorSaid = true;
            showMessage(std::string(e.what()) + "\n(showing the last version that read)");
        }
    }

    // How long a file stays as it is before it is read: longer than the pauses between an
    // editor's writes, short enough to feel immediate.
    static constexpr long settleMilliseconds = 250;

  private:
    std::string file;
    std::optional<std::string> lastText;        // the last text built or said not to read
    StageSettings stage;                        // the running one, from the first read
    std::optional<StageSettings> stageReported; // the last one said to need a restart
    std::unique_ptr<Mechanism> mechanism;
    FileStamp stamp;
    long changedAt = 0;     // when the stamp last changed
    bool unread = false;    // the stamp changed and the file was not read since
    bool errorSaid = false; // a read failed and was said, and none has read since

    void rebuild(MechanismDescription d) {
        const StageSettings asked = d.stage;
        mechanism.reset(); // its parts and lists go before the new ones are made
        mechanism = buildMechanism(std::move(d));
        mechanism->update(static_cast<float>(elapsedSeconds));
        showMessage("");
        // Said once for each stage the file asks for that is not the running one, not
        // again with every later save that keeps it.
        if (sameStage(asked, stage)) {
            stageReported.reset();
        } else if (!stageReported || !sameStage(asked, *stageReported)) {
            reportProblem(file + ": the stage section takes effect when kivo starts again");
            stageReported = asked;
        }
    }

    static bool sameStage(const StageSettings& a, const StageSettings& b) {
        return a.title == b.title && a.textured == b.textured &&
               a.lightBackground == b.lightBackground && a.floor == b.floor &&
               a.materials == b.materials;
    }
};

std::string usage() {
    return commandLineHelp("kivo FILE.yaml") +
           "\nShows the mechanism FILE.yaml describes and follows the file: each save rebuilds "
           "it.\n";
}

} // namespace

int runMechanismCommand(int argc, char** argv) {
    ignoreBrokenPipes();
    const CommandLineOptions options = parseCommandLine(argc, argv, true);
    if (options.help) {
        const std::string text = usage();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    if (!options.problems.empty()) {
        reportProblem(options.problems.front());
        return usageExitStatus;
    }
    std::string path;
    for (const std::string& argument : options.unrecognised) {
        if (!argument.empty() && argument[0] == '-') {
            reportProblem("unknown option '" + argument + "' (see kivo --help)");
            return usageExitStatus;
        }
        if (!path.empty()) {
            reportProblem("one mechanism file at a time: '" + path + "' and '" + argument + "'");
            return usageExitStatus;
        }
        path = argument;
    }
    if (path.empty()) {
        reportProblem("which mechanism file? kivo FILE.yaml (see kivo --help)");
        return usageExitStatus;
    }
    std::string text;
    MechanismDescription description;
    try {
        text = readMechanismBytes(path);
        description = readMechanismText(text, path);
    } catch (const MechanismFileError& e) {
        sayFileError(e);
        return usageExitStatus;
    }
    if (!options.selectName.empty() && !fileCanName(description, options.selectName)) {
        std::string nearest;
        for (const std::string& name : nearestNamesInFile(description, options.selectName))
            nearest += (nearest.empty() ? "'" : ", '") + name + "'";
        reportProblem("--select: nothing in " + path + " is named '" + options.selectName + "'" +
                      (nearest.empty() ? "" : " (the nearest names: " + nearest + ")") +
                      "; see kivo --help");
        return usageExitStatus;
    }
    const StageSettings stage = description.stage;
    if (stage.width > 0 && options.width == 0) setWindowSize(stage.width, stage.height);
    applyCommandLine(options);
    setupStage(stage.title, stage.textured, stage.lightBackground, stage.floor, stage.materials);
    LiveMechanism live(path, std::move(description), text);
    placeFileCamera(live.current());
    while (frameStep()) {
        live.follow();
        live.current().update(static_cast<float>(elapsedSeconds));
    }
    shutdownStage();
    return 0;
}

} // namespace kivo
