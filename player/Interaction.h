#pragma once

// The aiming ray and the use of what it finds: what the player aims at, refreshed when
// the view turns or the player walks, and the left click that uses it.

struct GLFWwindow;
class Interactable3D;

// How far the player reaches, metres from the eye.
inline constexpr float aimingDistance = 1.5f;

// What the player aims at, or null. It keeps pointing at the last object hit until the
// next updateFocus, even after that object was taken (a taken item ignores use).
extern Interactable3D* focusedInteractable;

// Casts the 1.5 m aiming ray from the eye along the view and makes the closest usable
// object it hits the focus; the HUD's message line shows its text.
void updateFocus();

// Uses the focused object, if any, and shows its new text: the left button's action.
void useFocused();

// GLFW's mouse-button callback: a left press uses the focused object.
void mouseButtonCallback(GLFWwindow* window, int button, int action, int mods);
