#include "draw/DrawState.h"
#include "draw/Solids.h"
#include "draw/Gl.h"
#include "support/GlTest.h"
#include <gtest/gtest.h>
#include <cstdio>
TEST(Probe, Sphere) {
    setupTestStage(true);
    segmentCount = 8;
    auto p = captureList([] { drawSphere(0, 1, false); });
    printf("sphere8 tris %zu lines %zu\n", countKind(p, FeedbackPrimitive::Polygon), countKind(p, FeedbackPrimitive::Line));
    for (size_t i = 0; i < 4; ++i) { for (auto& v : p[i].vertices) printf("(%g %g %g | %g %g %g | %g %g) ", v.x, v.y, v.z, v.r,v.g,v.b, v.s, v.t); printf("\n"); }
    segmentCount = 32;
    glDisable(GL_LIGHTING);
    glColor3f(0.2f,0.4f,0.6f);
    p = captureList([] { setTextureTransform(1,1,0); drawCylinder(0,0,1,1,1,true,true); });
    printf("cyl tris %zu\n", p.size());
    for (size_t i = 0; i < 3; ++i) { for (auto& v : p[i].vertices) printf("(%g %g %g | %g %g %g | %g %g) ", v.x, v.y, v.z, v.r,v.g,v.b, v.s, v.t); printf("\n"); }
    for (size_t i = 64; i < 66; ++i) { for (auto& v : p[i].vertices) printf("(%g %g %g | %g %g %g | %g %g) ", v.x, v.y, v.z, v.r,v.g,v.b, v.s, v.t); printf("\n"); }
}
TEST(Probe, Line) {
    setupTestStage(false);
    segmentCount = 8;
    auto p = captureList([] { drawSphere(0, 1, false); });
    printf("sphere8 line: tris %zu lines %zu\n", countKind(p, FeedbackPrimitive::Polygon), countKind(p, FeedbackPrimitive::Line));
    p = captureList([] { drawBox(10,1,1); });
    printf("box line: tris %zu lines %zu\n", countKind(p, FeedbackPrimitive::Polygon), countKind(p, FeedbackPrimitive::Line));
    for (auto& q : p) if (q.kind==FeedbackPrimitive::Line) { for (auto& v : q.vertices) printf("(%g %g %g | %g %g %g) ", v.x, v.y, v.z, v.r,v.g,v.b); printf("\n"); }
}
