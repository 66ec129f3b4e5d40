#pragma once

// One place that pulls in the fixed-function OpenGL and GLU headers.
#include <GL/gl.h>
#include <GL/glu.h>
