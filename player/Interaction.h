#pragma once

// The aiming ray and the use of what it finds: what the player aims at, refreshed when
// the view turns or the player walks, and the left click that uses it.

struct GLFWwindow;
class Interactable3D;

// What the player aims at, or null.
extern Interactable3D* focusedInteractable;

// Casts the 1.5 m aiming ray from the eye along the view and makes the closest usable
// object it hits the focus; the HUD's message line shows its text.
void updateFocus();

// GLFW's mouse-button callback: a left press uses the focused object.
void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
