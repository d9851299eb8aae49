#version 430 core

// A quad in window pixels, for the post-processing passes and the HUD.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;

uniform mat4 projectionMatrix;

out vec2 texCoord;

void main()
{
    texCoord = uv;
    gl_Position = projectionMatrix * vec4(position, 0.0, 1.0);
}
