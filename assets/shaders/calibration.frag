#version 430 core

// A grey of the brightness test pattern, shown as the composite (bloom.frag) shows that
// output value under the player's gamma.
uniform float level;
uniform float gamma;

in vec2 texCoord;
out vec4 fragColor;

void main()
{
    vec3 color = vec3(level);
    if (gamma > 0.0 && gamma != 1.0)
        color = pow(color, vec3(1.0 / gamma));
    fragColor = vec4(color, 1.0);
}
