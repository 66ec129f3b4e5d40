// A program written before the stage was split into rooms: it includes every header by the
// path it had under stage/ and uses a name from each, so a path that no longer leads to its
// names fails to build. It runs a few frames and says what it saw.
#include <draw/DrawState.h>
#include <mechanism/Pusher.h>
#include <stage/AnimationClock.h>
#include <stage/Camera.h>
#include <stage/Capture.h>
#include <stage/CommandLine.h>
#include <stage/Controls.h>
#include <stage/Framing.h>
#include <stage/GltfExport.h>
#include <stage/Ground.h>
#include <stage/OffscreenFrame.h>
#include <stage/Overlay.h>
#include <stage/PngFile.h>
#include <stage/Signals.h>
#include <stage/Stage.h>
#include <stage/Textures.h>
#include <stage/TgaLayout.h>
#include <stage/WindowLoss.h>

#include <cstdio>

using namespace kivo;

int main(int argc, char** argv) {
    useCommandLine(argc, argv);
    ignoreBrokenPipes();
    setWindowSize(320, 240);
    setupStage("Old paths [ESC to exit]", true, true, grounds::tiles, materials::metal);
    watchForWindowLoss();
    Pusher pusher(10, 1);
    frameDevice(pusher, 2);
    showOverlay(true);
    setAnimationSpeed(2);
    while (frameCount < 10 && frameStep())
        pusher.update(static_cast<float>(elapsedSeconds));
    std::vector<unsigned char> rgb;
    std::string why;
    const bool offscreen = drawOffscreenFrame(32, 24, rgb, why);
    const unsigned char pixel[3] = {0, 0, 0};
    const bool encoded = !encodePng(1, 1, 3, pixel).empty();
    const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0};
    const TgaHeader tga = readTgaHeader(header);
    AnimationClock clock;
    std::printf("%d frames, speed %g, camera at %.1f, floor %s, offscreen %s, png %s, tga %s, "
                "clock %g, %s, %s, picture %s\n",
                frameCount, animationSpeed(), cameraDistance, ground ? "built" : "missing",
                offscreen ? "drawn" : why.c_str(), encoded ? "encoded" : "failed",
                headerRefusal(tga).empty() ? "read" : "refused", clock.latest(),
                exportAskedFor() ? "exporting" : "no export",
                bodyTexture > 0 ? "textured" : "untextured", recording() ? "recording" : "none");
    shutdownStage();
    return frameCount == 10 && ground && offscreen && encoded && bodyTexture > 0 ? 0 : 1;
}
