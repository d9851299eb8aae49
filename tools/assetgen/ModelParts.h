#pragma once

// The models of the game, each built in its own frame (metres, +y up) around the origin
// the level file places it at. Models.cpp writes them out.

#include "ModelMesh.h"

// Shapes several models share.
void addSphere(Model& model, glm::vec3 centre, float radius, int rings, int segments);

// Static scenery, authored in world coordinates (placed at the origin).
Model buildingModel();
Model pipesModel();
Model waterModel();

// Furniture and fittings.
Model tableModel();
Model shelfModel();
Model pillarModel();
Model workLampModel();
Model neonTubeModel();
Model crateModel(bool forTopFolder);
Model crateHull();

// Puzzle pieces and items.
Model doorModel();
Model keyModel();
Model batteryModel();
Model resistorModel();
Model buttonModel();
Model buttonPanelModel();
Model electricBoxModel();
Model elevatorModel();
Model elevatorLeafModel(bool left);
