#version 430 core

// A billboard around each particle's centre, facing the camera.
layout(location = 0) in vec2 corner;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 centreAndSize;

uniform mat4 viewProjectionMatrix;
uniform vec3 cameraRightWorldspace;
uniform vec3 cameraUpWorldspace;

out vec2 texCoord;

void main()
{
    float size = centreAndSize.w;
    vec3 world = centreAndSize.xyz + cameraRightWorldspace * corner.x * size + cameraUpWorldspace * corner.y * size;
    texCoord = uv;
    gl_Position = viewProjectionMatrix * vec4(world, 1.0);
}
