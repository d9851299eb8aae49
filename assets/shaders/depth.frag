#version 430 core

// The scene's depth-only step: the depth buffer is all it writes, so it shades nothing.
void main()
{
}
