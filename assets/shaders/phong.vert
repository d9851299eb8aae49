#version 430 core

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
layout(location = 3) in vec3 tangent;

uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;

out vec3 worldPosition;
out vec3 worldNormal;
out vec3 worldTangent;
out vec2 texCoord;

// The depth-only step draws with this same stage and a fragment stage that shades
// nothing; the lit step then keeps the fragments whose depth equals it, so both must
// compute exactly the same position.
invariant gl_Position;

void main()
{
    vec4 world = modelMatrix * vec4(position, 1.0);
    // Model matrices carry no scale, so their rotation part serves normals too.
    mat3 rotation = mat3(modelMatrix);
    worldPosition = world.xyz;
    worldNormal = rotation * normal;
    worldTangent = rotation * tangent;
    texCoord = uv;
    gl_Position = projectionMatrix * viewMatrix * world;
}
