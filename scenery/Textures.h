#pragma once

#include "scenery/TgaLayout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kivo {

// Loads a TGA image into a new texture object with a full mipmap chain. A relative `path`
// is looked for in the folders imageCandidates lists, in order, and the first file that
// loads is used. Returns the texture name, or -1 when none can be read; each refused file,
// and an image found nowhere, gets a "kivo:" line on stderr. The new object is left bound
// either way.
// Limits: an image above the pixel budget (texturePixelBudget, 4096 x 4096 pixels) is
// refused from its header, before its pixels are read; of any file only as many bytes are
// read as its header says decoding can use (tgaReadLimit), whatever the file's size; and
// memory that cannot be had (while reading, decoding or building mipmaps) refuses the
// image, "out of memory", instead of ending the program.
// With mipmapFilter the minification filter becomes GL_LINEAR_MIPMAP_LINEAR; otherwise
// the filters keep OpenGL's defaults. Needs a current GL context.
int loadTexture(const std::string& path, bool mipmapFilter);

// Where images are looked for, besides the working folder and its parent.
struct TextureFolders {
    std::string named;       // set by setTextureFolder: holds the images themselves
    std::string environment; // KIVO_TEXTURES: holds the images themselves
    std::string program;     // the folder of the running program
    std::string installed;   // the installed data folder, compiled in (share/kivo)
};

// Names a folder holding the images (what "Textures/" stands for in the programs' image
// paths); it is tried before every other folder. An empty name turns it off.
void setTextureFolder(const std::string& folder);

// The files tried for an image path, in order: the named folder, KIVO_TEXTURES, the
// working folder, its parent, the program's folder, its parent, the program's
// ../share/kivo (an installed copy moved elsewhere), the installed data folder. An
// absolute path is tried only as it is. Plain strings in, plain strings out.
std::vector<std::string> imageCandidates(const std::string& path, const TextureFolders& folders);

// The folders this process searches now.
TextureFolders textureFolders();

// Decodes TGA bytes and uploads them with mipmaps into the bound texture object, under the
// same limits as loadTexture. Returns false, leaving the object untouched, when the bytes
// are not a usable image. (Should the renderer itself run out of memory part-way, the
// object is left without an image.)
bool uploadTga(const unsigned char* bytes, std::size_t size);

// The line said for an image found in none of the folders tried (in order): the first two
// and how many more, or all of them when verbose (KIVO_VERBOSE set, and not to 0), and
// how to get images.
std::string imageNotFoundMessage(const std::string& image, const std::vector<std::string>& tried,
                                 bool verbose);
bool verboseMessages();

// Loads the four images of a material set (2 Metric, 3 Scratch, 4 Paper, 5 Wood,
// anything else Metal) into bodyTexture, roundTexture, subgearTexture, gearTexture.
void loadMaterialSet(int materialSet);

} // namespace kivo
