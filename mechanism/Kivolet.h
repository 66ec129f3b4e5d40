#pragma once

#include "draw/ShapeCapture.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/Pose.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kivo {

class KivoDev;

// A mechanical part: a solid recorded once into a display list, placed in its parent's
// space by a pose. Angles are in degrees; the rotation is rebuilt lazily from them.
// Every part registers itself in freeParts when built and leaves it when destroyed.
class Kivolet {
  public:
    // Rotation angles in degrees, applied heading, tilt, roll, spin (see recompute).
    struct Angles {
        double heading = 0; // about z, applied first
        double tilt = 0;    // about y
        double spin = 0;    // about the part's own z, applied last
        double roll = 0;    // about x
    };

    Pose pose;          // rotation block valid only while !dirty
    int32_t listId = 0; // the shape; list 0 draws nothing
    // The same shape in less detail, drawn instead while the part is small on screen
    // (DetailBySize.h); 0: none, listId always draws.
    int32_t coarseListId = 0;
    double coarseBelowPixels = 0; // the size on screen below which it draws (DetailBySize.h)
    Angles angles;
    double lift = 0;          // offset along local z when drawing; position and pointAt ignore it
    bool visible = true;      // when false, draw does nothing
    bool dirty = false;       // the rotation must be rebuilt from the angles before use
    KivoDev* owner = nullptr; // the device that adopted this part, if any
    ShapeBounds shapeBounds;  // where the list's vertices lie in the part's frame, if known
    // The list draws a closed opaque solid whose facets wind counter-clockwise seen from
    // outside: the frame step may cull the faces turned away (see cullClosedParts).
    bool closedSolid = false;
    // A colour the part's surfaces are multiplied by (with the material's image, or the
    // line style's grey): white leaves them as they are.
    float tint[3] = {1.0f, 1.0f, 1.0f};
    // What the user called it (setName); empty: a name from its kind and owner (nameOf).
    std::string givenName;
    // The shape's images, each with a list of its facets (recorder::ImageRun), for listId and
    // coarseListId, when they were recorded so: drawPartsByImage draws such parts image by
    // image. Empty: the part is drawn by its list alone.
    std::vector<recorder::ImageRun> imageRuns, coarseImageRuns;
    bool listBlendsOff = false; // the list switches blending off around itself
    // The textured shape's triangles, kept only while shapeCaptureWanted (for an export).
    std::shared_ptr<const CapturedShape> capturedShape;

    Kivolet();
    // Parts are registered by address, so they are neither copied nor moved.
    Kivolet(const Kivolet&) = delete;
    Kivolet& operator=(const Kivolet&) = delete;
    // Leaves freeParts and its owner (KivoDev::letGo), so no pass or device can reach a
    // dead part.
    ~Kivolet();

    virtual void setPosition(Vec4 p); // stores w = 1 whatever p.w holds
    virtual void drawAfterGround() {}
    virtual Vec4 pointAt(double t); // position + t along the local z axis

    void resetPose();
    void resetRotation(); // leaves dirty as it is
    void rotateZ(double degrees) { pose.rotateZ(degrees); }
    void rotateY(double degrees) { pose.rotateY(degrees); }
    void rotateX(double degrees) { pose.rotateX(degrees); }
    void recompute(); // rebuilds the rotation if dirty

    Vec4 position() const { return {pose[12], pose[13], pose[14], pose[15]}; }
    void setX(double x);
    void setY(double y);
    void setZ(double z);
    double heading() const { return angles.heading; }
    double tilt() const { return angles.tilt; }
    double spin() const { return angles.spin; }
    double roll() const { return angles.roll; }
    void setHeading(double degrees);
    void setTilt(double degrees);
    void setSpin(double degrees);
    void setRoll(double degrees);
    void setLift(double l) { lift = l; }
    void setVisible(bool v) { visible = v; }
    // The part's name in messages, exports and wherever the library shows it (nameOf).
    void setName(std::string n) { givenName = std::move(n); }
    void setTint(float red, float green, float blue) {
        tint[0] = red;
        tint[1] = green;
        tint[2] = blue;
    }

    // Moves d along the local x axis as stored; does not recompute first.
    void advance(double d);
    // position + t*d (w = 1); does not recompute first.
    Vec4 pointAlong(double t, Vec4 d) const;
    Vec4 midpoint() { return pointAt(0.5); }
    // Whether drawPartsByImage may draw it by its image runs.
    bool drawnByImageRuns() const {
        return visible && !imageRuns.empty() && (coarseListId == 0 || !coarseImageRuns.empty());
    }
    Vec4 endPoint() { return pointAt(1.0); }

    // Draws the list under the pose; saves and restores both the model-view and the
    // texture matrix, since lists load texture transforms of their own.
    void draw();

  private:
    void setPositionElement(int element, double value);
};

// Called by every part's destructor, when set: a room above that keeps parts by address
// (what the user picked) forgets them before they go.
extern void (*partGoneHook)(const Kivolet* part);

// Draws the parts as each one's draw would. On screen (GL_RENDER), the parts recorded with
// image runs go first, image by image: every such part's facets of one image, then of the
// next, so that each image is bound once for all of them rather than once per part (a
// texture change costs llvmpipe a copy of its rasteriser state, 33 kB); the other parts
// follow in their order. Feedback and selection draw every part by its list, in order.
void drawPartsByImage(const std::vector<Kivolet*>& parts);

// Parts not adopted by any device, in order of construction (devices included).
extern std::vector<Kivolet*> freeParts;

// Removes the last entry equal to `item`; true if there was one.
template <typename T> bool removeLast(std::vector<T*>& list, const T* item) {
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == item) {
            list.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

} // namespace kivo
