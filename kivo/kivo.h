#pragma once

// The whole public interface of kivo in one include: parts and devices (mechanism/), planar
// linkages (linkage/), the drawing toolkit (draw/), textures and the floor (scenery/), the
// window and the clocks (frame/), the camera (view/), pictures and exports (output/), keys and
// the overlay (controls/), picking and the inspector (inspect/), the stage with its loop and
// command line (stage/), and mechanism files (mechfile/). Each header can still be included by
// itself, as <kivo/stage/Stage.h> from the installed package or "stage/Stage.h" inside this tree.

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
#include "mechanism/PartNames.h"

#include "scenery/Ground.h"
#include "scenery/Textures.h"

#include "frame/AnimationClock.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"

#include "view/Camera.h"
#include "view/Framing.h"
#include "view/StageView.h"

#include "output/Capture.h"
#include "output/GltfExport.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"

#include "inspect/Dragging.h"
#include "inspect/Inspector.h"
#include "inspect/Picking.h"

#include "stage/CommandLine.h"
#include "stage/Stage.h"

#include "mechfile/MechanismFile.h"
