#pragma once

#include <glm/mat4x4.hpp>

// What the drawing passes need of the player's view: the camera's view matrix and its
// projection. The frame loop fills it from the camera once per frame.
struct CameraMatrices {
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
};
