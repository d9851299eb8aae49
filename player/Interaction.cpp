#include "player/Interaction.h"

Interactable3D* focusedInteractable = nullptr;

void updateFocus()
{
}

void mouseButtonCallback(GLFWwindow* /*window*/, int /*button*/, int /*action*/, int /*mods*/)
{
}
