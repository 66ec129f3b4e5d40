/*
 * Builds the inspector's Dear ImGui window anew every frame and remembers where it stood.
 * drawPanel makes the ImGui context on first use or for a different window, places the panel, lays
 * out the controls and the pick's figures, then renders them. Pause, speed and time changes take
 * effect at once, while a save request is handed back to the caller. The pointer tests use the
 * rectangle kept from the last drawing, and closePanel resets the context and most of the
 * remembered state.
 */
#include "inspect/Panel.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"
#include "draw/Gl.h"
#include "frame/FrameTime.h"

#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo {

namespace {

GLFWwindow* panelWindow = nullptr; // the window the panel's context was made for
// The furthest animation time met while drawing, so that after a jump back the slider can still
// reach forward again.
double latestTimeSeen = 0;         // the time slider's end
constexpr float panelWidth = 300;  // of its plots, in pixels
constexpr float margin = 10;
// Where the panel was last drawn (window pixels from the top left), to tell a press on it.
ImVec2 panelCorner(0, 0), panelSize(0, 0);
std::string placedFor; // the pick the panel was last moved aside for
int framesOfPick = 0;  // frames drawn since the pick changed

void openPanel(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    // The context has to exist before the settings and both backends, which work on it.
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing written beside the program
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.92f;
    // Its callbacks go in front of the stage's and pass every event on to them.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL2_Init();
    panelWindow = window;
}

void plot(const char* label, const std::vector<float>& values, const char* unit) {
    char overlay[64] = "";
    // The newest value is printed across the graph; with no values the text stays empty.
    if (!values.empty()) std::snprintf(overlay, sizeof overlay, "%.4g %s", values.back(), unit);
    // FLT_MAX for both limits lets ImGui fit the vertical scale to the values.
    ImGui::PlotLines(label, values.data(), static_cast<int>(values.size()), 0, overlay, FLT_MAX,
                     FLT_MAX, ImVec2(0, 60));
}

void drawPath(const MotionHistory& motion) {
    const int count = static_cast<int>(motion.samples().size() - motion.plotStart());
    const ImVec2 size(panelWidth, 120);
    const ImVec2 corner = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRect(corner, ImVec2(corner.x + size.x, corner.y + size.y),
                  IM_COL32(120, 120, 120, 255));
    // Drawing through the draw list does not advance the layout, so this reserves the box's room.
    // It comes before the early return to keep the panel's height the same with too few points.
    ImGui::Dummy(size);
    if (count < 2) return;
    std::vector<float> xs(count), ys(count);
    // The path is fitted into 292 x 112 pixels and shifted by 4, leaving a border inside the 300 x
    // 120 frame.
    pathInBox(motion, size.x - 8, size.y - 8, xs.data(), ys.data(), count);
    std::vector<ImVec2> points(count);
    for (int i = 0; i < count; ++i)
        points[i] = ImVec2(corner.x + 4 + xs[i], corner.y + 4 + ys[i]);
    draw->AddPolyline(points.data(), count, IM_COL32(255, 160, 40, 255), 0, 1.5f);
}

} // namespace

void pathInBox(const MotionHistory& motion, float width, float height, float* xs, float* ys,
               int count) {
    const auto& all = motion.samples();
    const std::size_t first = motion.plotStart();
    // Never reads past the newest sample; entries of xs and ys beyond the trimmed count are left
    // untouched.
    count = std::min<int>(count, static_cast<int>(all.size() - first));
    if (count <= 0) return;
    auto samples = [&](int i) -> const MotionSample& { return all[first + i]; };
    double low[3], high[3];
    for (int k = 0; k < 3; ++k)
        low[k] = high[k] = 0;
    for (int i = 0; i < count; ++i) {
        const double p[3] = {samples(i).x, samples(i).y, samples(i).z};
        for (int k = 0; k < 3; ++k) {
            if (i == 0 || p[k] < low[k]) low[k] = p[k];
            if (i == 0 || p[k] > high[k]) high[k] = p[k];
        }
    }
    // Seen along the axis of least spread: the other two, in order, across and up.
    int flat = 0;
    // The strict comparison keeps the earlier axis on a tie, so equal spreads are seen along x.
    for (int k = 1; k < 3; ++k)
        if (high[k] - low[k] < high[flat] - low[flat]) flat = k;
    const int across = flat == 0 ? 1 : 0, up = flat == 2 ? 1 : 2;
    const double spreadAcross = high[across] - low[across], spreadUp = high[up] - low[up];
    // A direction without spread sets no limit on the scale. Spreads of 4 and 2 in a 292 x 112 box
    // allow 73 and 56; the smaller, 56, gives a path 224 wide, centred with 34 pixels free on
    // either side.
    const double byWidth = spreadAcross > 0 ? width / spreadAcross : HUGE_VAL;
    const double byHeight = spreadUp > 0 ? height / spreadUp : HUGE_VAL;
    double scale = std::min(byWidth, byHeight);
    if (!std::isfinite(scale)) scale = 0; // one point: drawn in the middle
    const double usedWidth = spreadAcross * scale, usedHeight = spreadUp * scale;
    for (int i = 0; i < count; ++i) {
        const double p[3] = {samples(i).x, samples(i).y, samples(i).z};
        xs[i] = static_cast<float>((width - usedWidth) / 2 + (p[across] - low[across]) * scale);
        // Subtracted from the height because window pixels count downwards while the up axis grows
        // upwards.
        ys[i] =
            static_cast<float>(height - ((height - usedHeight) / 2 + (p[up] - low[up]) * scale));
    }
}

PanelActions drawPanel(GLFWwindow* window, const PanelContents& contents) {
    PanelActions actions;
    // Also true on the first call, when closePanel finds nothing to close. It has to precede the
    // update of latestTimeSeen, which closePanel sets back to zero.
    if (panelWindow != window) {
        closePanel();
        openPanel(window);
    }
    latestTimeSeen = std::max(latestTimeSeen, elapsedSeconds);

    // Both backends prepare their part before ImGui::NewFrame reads the input and display size.
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(margin, margin), ImGuiCond_FirstUseEver);
    // A new pick that would show under the panel moves it to the other side; after that the
    // person may drag it anywhere by its title.
    if (contents.name != placedFor) {
        placedFor = contents.name;
        framesOfPick = 0;
    }
    // Looked at over the pick's first frames: the very first may be drawn from set-up's view,
    // before the program's camera, and before the panel knows its size.
    if (framesOfPick < 3 && !contents.name.empty()) {
        ++framesOfPick;
        if (contents.pickedXKnown) {
            // Corner and size are those of the previous frame, as this one's are not known until
            // Begin. Before any drawing the plot width serves as an estimate.
            const float width = panelSize.x > 0 ? panelSize.x : panelWidth;
            const float left = panelLeftFor(contents.pickedX, contents.windowWidth, width);
            const bool under = contents.pickedX >= panelCorner.x - margin &&
                               contents.pickedX <= panelCorner.x + width + margin;
            // The position must be set before Begin to apply to this window. With the panel at 10
            // and 316 wide, a pick at 150 in a 1280 wide window lies under it, and the panel goes
            // to 1280 - 316 - 10 = 954.
            if (under) ImGui::SetNextWindowPos(ImVec2(left, margin), ImGuiCond_Always);
        }
    }
    // Sized to what it shows, which changes with the selection.
    ImGui::Begin("Inspector (I)", nullptr, ImGuiWindowFlags_AlwaysAutoResize);
    ImGui::PushItemWidth(panelWidth - 90);
    panelCorner = ImGui::GetWindowPos();
    panelSize = ImGui::GetWindowSize();

    if (overlayShown()) {
        ImGui::TextUnformatted(currentOverlayText().c_str());
        ImGui::Separator();
    }

    bool paused = animationPaused();
    if (ImGui::Checkbox("paused (Space)", &paused)) pauseAnimation(paused);
    float speed = static_cast<float>(animationSpeed());
    // On a logarithmic scale from 1/64 to 64 the normal speed sits in the middle, with halving and
    // doubling equally far from it.
    if (ImGui::SliderFloat("speed (+ -)", &speed, 1.0f / 64, 64.0f, "%.3g x",
                           ImGuiSliderFlags_Logarithmic))
        setAnimationSpeed(speed);
    float time = static_cast<float>(elapsedSeconds);
    // Uses the value the checkbox may just have changed, so the slider appears in the same frame
    // as the pause.
    if (paused) {
        // The time is written back only when the slider moves; otherwise the rounding to float
        // would disturb the animation's clock.
        if (ImGui::SliderFloat("time", &time, 0.0f, static_cast<float>(latestTimeSeen), "%.3f s"))
            jumpAnimationTo(time);
    } else {
        ImGui::Text("time %.3f s", elapsedSeconds);
    }
    ImGui::Separator();

    if (contents.name.empty()) {
        ImGui::TextWrapped("Click a part or a joint to inspect it.");
    } else {
        // Passed as an argument, so a percent sign in a name is not read as a format.
        ImGui::TextWrapped("%s", contents.name.c_str());
        ImGui::Text("kind: %s", contents.kind.c_str());
        ImGui::Text("device: %s", contents.device.empty() ? "none" : contents.device.c_str());
        ImGui::Text("at (%.3f, %.3f, %.3f)", contents.point.x, contents.point.y, contents.point.z);
        const MotionSample* latest = contents.motion ? contents.motion->latestWithSpeed() : nullptr;
        if (latest) {
            ImGui::Text("speed %.4g /s", latest->speed);
            ImGui::Text("acceleration %.4g /s^2", latest->acceleration);
        } else {
            ImGui::TextUnformatted("speed, acceleration: while it runs");
        }
        if (contents.grabbable) ImGui::TextUnformatted("drag it to turn its driver");
        if (contents.motion) {
            const auto& samples = contents.motion->samples();
            ImGui::Text("%.1f s of samples since the pick", contents.motion->heldSeconds());
            std::vector<float> speeds, accelerations;
            // Samples without a speed, such as the newest, are skipped for both lists, which keeps
            // them the same length. The plots space values evenly by sample, not by time.
            for (std::size_t i = contents.motion->plotStart(); i < samples.size(); ++i)
                if (const MotionSample& s = samples[i]; !std::isnan(s.speed)) {
                    speeds.push_back(static_cast<float>(s.speed));
                    accelerations.push_back(static_cast<float>(s.acceleration));
                }
            ImGui::Text("the last %.3g s:", contents.motion->plotSeconds());
            plot("speed", speeds, "/s");
            plot("accel.", accelerations, "/s^2");
            ImGui::TextUnformatted("path");
            drawPath(*contents.motion);
        }
        if (ImGui::Button("save samples as CSV (C)")) actions.saveSamples = true;
    }
    ImGui::PopItemWidth();
    ImGui::End();
    ImGui::Render();

    // The ImGui backend changes server state and vertex array state, which GL saves on two
    // separate stacks.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glPopClientAttrib();
    glPopAttrib();
    return actions;
}

// The window is tested first because GetIO needs a live context.
bool panelWantsPointer() { return panelWindow && ImGui::GetIO().WantCaptureMouse; }

bool panelCovers(double x, double y) {
    // The size is zero until the panel has been drawn, so nothing is covered before then. The
    // right and bottom edges lie outside.
    return panelWindow && panelSize.x > 0 && x >= panelCorner.x &&
           x < panelCorner.x + panelSize.x && y >= panelCorner.y && y < panelCorner.y + panelSize.y;
}

float panelLeftFor(double pickedX, int windowWidth, float width) {
    // In a window too narrow for the panel the difference falls below the margin, and the margin
    // wins: 250 - 300 - 10 = -60 gives 10.
    if (pickedX < windowWidth / 2.0) return std::max(margin, windowWidth - width - margin);
    return margin;
}

bool panelWantsKeyboard() { return panelWindow && ImGui::GetIO().WantTextInput; }

void closePanel() {
    if (!panelWindow) return;
    // The backends go before the context they are attached to. A second call returns above, since
    // panelWindow is null by then.
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    panelWindow = nullptr;
    latestTimeSeen = 0;
    panelCorner = panelSize = ImVec2(0, 0);
    // With the name forgotten, the next named pick counts as new and restarts framesOfPick.
    placedFor.clear();
}

} // namespace kivo
