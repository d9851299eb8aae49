#version 430 core

// Adds the blurred glow to the scene and maps the result to the screen. The curve keeps
// the darks dark (a toe rather than a lift) and rolls bright lamps off softly.
uniform sampler2D scene;
uniform sampler2D bloomBlur;
uniform bool bloom;
// The player's brightness calibration, applied to the final colour; 1 (or unset, 0)
// leaves the picture exactly as it was.
uniform float gamma;

in vec2 texCoord;
out vec4 fragColor;

const float exposure = 0.9;

vec3 filmic(vec3 x)
{
    // A fitted filmic curve (after Narkowicz's ACES approximation).
    const float a = 2.51;
    const float b = 0.03;
    const float c = 2.43;
    const float d = 0.59;
    const float e = 0.14;
    return clamp((x * (a * x + b)) / (x * (c * x + d) + e), 0.0, 1.0);
}

void main()
{
    vec3 color = texture(scene, texCoord).rgb;
    vec3 glow = texture(bloomBlur, texCoord).rgb;
    if (bloom)
        color += glow;
    color = filmic(color * exposure);
    // Display gamma of 2: sqrt costs a fraction of pow on a software rasteriser and
    // keeps the shadows a little deeper than 2.2 would.
    color = sqrt(color);
    if (gamma > 0.0 && gamma != 1.0)
        color = pow(color, vec3(1.0 / gamma));
    fragColor = vec4(color, 1.0);
}
