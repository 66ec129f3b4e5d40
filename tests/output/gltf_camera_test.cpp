// The export's camera is the program's own view: a viewer that starts from it shows each
// point of the scene where the window shows it.
#include "draw/Gl.h"
#include "mechanism/Pillar.h"
#include "output/GltfExport.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace kivo;

namespace {
// The rigid placement's inverse: the view matrix of a camera placed by `m`.
Matrix inverseRigid(const Matrix& m) {
    // Holds for rotation and translation only, with no scale: the rotation's inverse is then its
    // transpose. Elements run column by column, so 4 * c + r is row r of column c. The bottom row
    // stays as identity() gives it.
    Matrix out = identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[4 * c + r] = m[4 * r + c];
    // The translation becomes minus the transposed rotation times the old one, so the rotation
    // above must be filled in first. A camera at (0, 0, 5) without rotation gives out[14] = -5.
    for (int r = 0; r < 3; ++r)
        out[12 + r] = -(out[r] * m[12] + out[4 + r] * m[13] + out[8 + r] * m[14]);
    return out;
}

// Window position (-1..1 both ways) of p through projection and view.
std::array<double, 2> onScreen(const Matrix& projection, const Matrix& view,
                               const std::array<double, 3>& p) {
    const std::array<double, 3> e = ::apply(view, p);
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * e[0] + projection[4 + r] * e[1] + projection[8 + r] * e[2] +
                  projection[12 + r];
    // Dividing by clip w gives the perspective; the depth in clip[2] is left out.
    return {clip[0] / clip[3], clip[1] / clip[3]};
}

// OpenGL hands its matrices back column by column, the order the helpers above index by, so the
// elements are copied straight across.
Matrix glMatrix(GLenum which) {
    GLdouble m[16];
    glGetDoublev(which, m);
    Matrix out;
    std::copy(m, m + 16, out.begin());
    return out;
}
} // namespace

TEST(GltfCamera, TheFilesCameraShowsTheSceneAsTheWindowDoes) {
    keepShapesForExport();
    setupTestStage(true);
    Pillar pillar(3, 0.5f, 0.4f, 1.0f);
    pillar.setPosition({2, -1, 0, 1});
    const struct {
        Vec4 target;
        float distance, elevation, azimuth;
    } views[] = {{{2, -1, 1.5, 1}, 12, 0.4f, -1.2f},
                 {{0, 0, 0, 1}, 30, 1.2f, 2.5f},
                 {{-5, 3, 2, 1}, 6, -0.2f, 0.1f}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.azimuth);
        setCameraTarget(v.target.x, v.target.y, v.target.z);
        setCameraStart(v.distance, v.elevation, v.azimuth);
        const std::string path = tempPath("camera.glb");
        ASSERT_TRUE(exportGltf(path, 1, 2));
        const tinygltf::Model model = readBack(path);
        // Deleted before the checks, so that a fatal one does not leave the file behind.
        std::remove(path.c_str());
        ASSERT_EQ(model.cameras.size(), 1u);
        const tinygltf::PerspectiveCamera& lens = model.cameras[0].perspective;
        int node = -1;
        for (std::size_t n = 0; n < model.nodes.size(); ++n)
            if (model.nodes[n].camera == 0) node = static_cast<int>(n);
        ASSERT_GE(node, 0);
        const Matrix cameraWorld = worldOf(model, node, [&](int n) { return nodeAt(model, n, 0); });
        const double f = 1 / std::tan(lens.yfov / 2), n = lens.znear, far = lens.zfar;
        Matrix projection{};
        // The perspective matrix glTF defines for these lens values. A yfov of 90 degrees would
        // give f = 1, and the aspect ratio scales x alone. With -1 in element 11, clip w is the
        // distance in front of the camera.
        projection[0] = f / lens.aspectRatio, projection[5] = f;
        projection[10] = (far + n) / (n - far), projection[11] = -1;
        projection[14] = 2 * far * n / (n - far);

        // The window's view of the same stage.
        glMatrixMode(GL_MODELVIEW);
        // Starts from identity so that the matrix read back below holds the camera's view and
        // nothing left from before.
        glLoadIdentity();
        advanceCamera();
        const Matrix windowProjection = glMatrix(GL_PROJECTION_MATRIX);
        const Matrix windowView = glMatrix(GL_MODELVIEW_MATRIX);
        for (const std::array<double, 3>& p :
             {std::array<double, 3>{2, -1, 0}, {2, -1, 3}, {0, 0, 0}, {-3, 4, 1}, {5, 5, -1}}) {
            const auto window = onScreen(windowProjection, windowView, p);
            // The file's camera stands in glTF's Y-up frame, so the point is turned by yUp first;
            // the window takes it in the library's own.
            const auto file = onScreen(projection, inverseRigid(cameraWorld), ::apply(yUp(), p));
            EXPECT_NEAR(file[0], window[0], 1e-5) << p[0] << " " << p[1] << " " << p[2];
            EXPECT_NEAR(file[1], window[1], 1e-5) << p[0] << " " << p[1] << " " << p[2];
        }
        // A viewer that orbits finds the point it looks at, in the library's frame.
        const tinygltf::Value& target = model.nodes[node].extras.Get("target");
        ASSERT_TRUE(target.IsArray());
        EXPECT_NEAR(target.Get(0).GetNumberAsDouble(), v.target.x, 1e-9);
        EXPECT_NEAR(target.Get(2).GetNumberAsDouble(), v.target.z, 1e-9);
    }
}
