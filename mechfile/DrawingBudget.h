#pragma once

#include "linkage/Linkage.h"
#include "mechfile/Description.h"

#include <string>
#include <vector>

namespace kivo {

// What a mechanism file asks to be drawn, known while it is read (pure, no GL): the facets
// of the display lists each part will record (both lists of a gear or rail, in the textured
// style, which holds the most), and for every part a share for what its lists cost besides
// their facets. A file's sizes are each bounded, yet 2000 gears of 400 teeth or 100000
// small rails would record lists of gigabytes for minutes; the total is bounded instead.

// What a part costs besides its facets, counted as facets. Its lists and their runs by image
// take a few kB beside their facets' 25 to 65 bytes each, but recording a list takes longer
// the more lists there are (Mesa searches its lists' store for room): 4000 small parts build
// in 0.35 s, 32000 in 16 s. This share keeps the parts a file may hold few enough that they
// build in about the time the facets are allowed.
constexpr long long facetsPerPart = 500;
// The most a file may ask for: about 90 gears of 400 teeth, built in some 2 s into 200 MB
// of lists (docs/mechanism-files.md, Limits).
constexpr long long mostDrawnFacets = 3000000;

// A part of the file, with its share per part.
long long drawnFacets(const PartDescription& part);
// What a linkage draws for each of its pieces, in its look: a bar's (or a crank's, or one
// of a plate's) beam, the pin at a joint where pieces of two layers meet, a slider's (or a
// slide's) track and block, or cylinder and piston when its look has pistons.
long long barFacets(const LinkageLook& look);
long long pinFacets(const LinkageLook& look);
long long sliderFacets(const LinkageLook& look);
// A trace of so many points: no list, but every point kept and drawn every frame.
long long traceFacets(int points);
// A planet carrier's three planets and three arms, round `sun`.
long long planetCarrierFacets(const PartDescription& sun, int planetTeeth);

// A linkage's pins, counted as its pieces are added: one at each joint where a second piece
// meets (Linkage puts one where pieces of different layers meet, which is there at most).
class PinCount {
  public:
    // A piece (a bar of its own, a plate, a slider's joint) touching these joints; returns
    // the pins it adds.
    int addPiece(const std::vector<int>& joints);

  private:
    std::vector<int> piecesAt; // by joint
};

// What the text of a mechanism file asks to be drawn, as the reader adds it up (it is
// defined with the reader); throws MechanismFileError as readMechanismText does
// (`fileName` is only what errors call it).
long long drawnFacets(const std::string& text, const std::string& fileName);

} // namespace kivo
