#pragma once

// The whole public interface of kivo in one include: parts and devices (mechanism/), planar
// linkages (linkage/), the drawing toolkit (draw/) and the stage with its camera, keys, pictures
// and command line (stage/). Each header can still be included by itself, as <kivo/stage/Stage.h>
// from the installed package or "stage/Stage.h" inside this tree.

#include "draw/DrawState.h"
#include "draw/GearProfile.h"
#include "draw/GearShape.h"
#include "draw/Report.h"
#include "draw/ShapeCapture.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"

#include "mechanism/Beam.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/Gear.h"
#include "mechanism/GearMesh.h"
#include "mechanism/GearTrain.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Kivolet.h"
#include "mechanism/PartShape.h"
#include "mechanism/Pillar.h"
#include "mechanism/PlanetCarrier.h"
#include "mechanism/Pose.h"
#include "mechanism/Pusher.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"

#include "linkage/JansenWalker.h"
#include "linkage/Linkage.h"
#include "linkage/LinkageModel.h"
#include "linkage/PartPlacement.h"

#include "stage/AnimationClock.h"
#include "stage/Camera.h"
#include "stage/Capture.h"
#include "stage/CommandLine.h"
#include "stage/Controls.h"
#include "stage/Framing.h"
#include "stage/GltfExport.h"
#include "stage/Ground.h"
#include "stage/Overlay.h"
#include "stage/Stage.h"
#include "stage/Textures.h"
