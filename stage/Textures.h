#pragma once

#include <cstddef>
#include <string>

namespace kivo {

// Loads a TGA image into a new texture object with a full mipmap chain. Tries `path`
// from the working folder, then "../" + path. Returns the texture name, or -1 when
// neither can be read (nothing is reported). The new object is left bound either way.
// With mipmapFilter the minification filter becomes GL_LINEAR_MIPMAP_LINEAR; otherwise
// the filters keep OpenGL's defaults. Needs a current GL context.
int loadTexture(const std::string& path, bool mipmapFilter);

// Decodes TGA bytes and uploads them with mipmaps into the bound texture object.
// Returns false, leaving the object untouched, when the bytes are not a usable image.
bool uploadTga(const unsigned char* bytes, std::size_t size);

// Loads the four images of a material set (2 Metric, 3 Scratch, 4 Paper, 5 Wood,
// anything else Metal) into bodyTexture, roundTexture, subgearTexture, gearTexture.
void loadMaterialSet(int materialSet);

} // namespace kivo
