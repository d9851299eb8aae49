#version 430 core

// The building is dark and wet: almost no ambient light, surfaces that catch tight,
// bright highlights, and light only where the flashlight and the lamp reach.

struct Material {
    // Set for materials whose ambient colour exceeds 1: lamps and tubes that shine by
    // themselves, ignore the lights and glow.
    bool isAffectedByLight;
    vec3 ambientColor;
    vec3 diffuseColor;
    vec3 specularColor;
    float shininess;
    float alpha;
    bool hasAmbientTextureMap;
    sampler2D ambientTextureMapUnit;
    bool hasDiffuseTextureMap;
    sampler2D diffuseTextureMapUnit;
    bool hasSpecularTextureMap;
    sampler2D specularTextureMapUnit;
    bool hasAlphaTextureMap;
    sampler2D alphaTextureMapUnit;
    bool hasNormalTextureMap;
    sampler2D normalTextureMapUnit;
};

// The flashlight: a spot light at the player's head. direction points back towards
// the viewer.
struct Camera {
    vec3 position;
    vec3 direction;
    vec3 intensity;
    vec3 attenuation; // constant, linear, quadratic
    float brightnessModifier; // 0 while the neon tube is dark
    float brightness;
    float innerCutOff; // cosines of the cone half-angles
    float outerCutOff;
};

struct PointLight {
    vec3 color;
    vec3 position;
    vec3 attenuation;
};

const int maxPointLights = 4;

uniform Material material;
uniform Camera camera;
uniform PointLight pointLights[maxPointLights];
uniform int amountOfPointLights;

in vec3 worldPosition;
in vec3 worldNormal;
in vec3 worldTangent;
in vec2 texCoord;

layout(location = 0) out vec4 fragColor;
layout(location = 1) out vec4 brightColor;

const float ambientLight = 0.035;
const float wetSheen = 0.6;

float attenuate(vec3 terms, float distance)
{
    return 1.0 / max(terms.x + terms.y * distance + terms.z * distance * distance, 1e-4);
}

vec3 surfaceNormal()
{
    vec3 n = normalize(worldNormal);
    if (!material.hasNormalTextureMap)
        return n;
    // The tangent arrives summed over the triangles and unnormalised: make it
    // perpendicular to the normal here, and derive the bitangent from both.
    vec3 t = worldTangent - dot(worldTangent, n) * n;
    if (dot(t, t) < 1e-12)
        t = abs(n.y) < 0.99 ? cross(n, vec3(0.0, 1.0, 0.0)) : cross(n, vec3(1.0, 0.0, 0.0));
    t = normalize(t);
    vec3 b = cross(n, t);
    vec3 mapped = texture(material.normalTextureMapUnit, texCoord).rgb * 2.0 - 1.0;
    return normalize(mat3(t, b, n) * mapped);
}

// Diffuse and specular light of one source arriving from direction l.
vec3 shade(vec3 n, vec3 v, vec3 l, vec3 lightColor, vec3 diffuse, vec3 specular, float shininess)
{
    float lambert = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    // Wet surfaces reflect more at grazing angles.
    // Clamped: with the light at the eye dot(h, v) rounds to just above 1, and pow of a
    // negative base is undefined (black speckles).
    float grazing = clamp(1.0 - dot(h, v), 0.0, 1.0);
    float grazing2 = grazing * grazing;
    float fresnel = grazing2 * grazing2 * grazing;
    float highlight = lambert > 0.0 ? pow(max(dot(n, h), 0.0), shininess) : 0.0;
    return lightColor * (diffuse * lambert + specular * highlight * (1.0 + wetSheen * fresnel));
}

void main()
{
    vec4 diffuseSample = material.hasDiffuseTextureMap ? texture(material.diffuseTextureMapUnit, texCoord) : vec4(1.0);
    vec3 diffuse = material.diffuseColor * diffuseSample.rgb;
    vec3 ambient = material.ambientColor * (material.hasAmbientTextureMap
                       ? texture(material.ambientTextureMapUnit, texCoord).rgb : diffuseSample.rgb);
    float specularStrength = material.hasSpecularTextureMap ? texture(material.specularTextureMapUnit, texCoord).r : 1.0;
    vec3 specular = material.specularColor * specularStrength;
    float alpha = material.alpha * diffuseSample.a;
    if (material.hasAlphaTextureMap)
        alpha *= texture(material.alphaTextureMapUnit, texCoord).r;
    // Highlights stay tight even when the file gives no exponent.
    float shininess = max(material.shininess, 16.0);

    if (material.isAffectedByLight) {
        vec3 glow = ambient * camera.brightnessModifier;
        fragColor = vec4(glow, alpha);
        brightColor = vec4(glow, alpha);
        return;
    }

    vec3 n = surfaceNormal();
    vec3 toViewer = camera.position - worldPosition;
    vec3 v = normalize(toViewer);
    if (!gl_FrontFacing)
        n = -n; // blended materials are drawn two-sided

    vec3 color = ambient * ambientLight;

    // The flashlight.
    float distance = length(toViewer);
    vec3 l = v;
    float theta = dot(l, normalize(camera.direction));
    float cone = clamp((theta - camera.outerCutOff) / max(camera.innerCutOff - camera.outerCutOff, 1e-4), 0.0, 1.0);
    cone *= cone; // a soft rim, a hard centre
    color += shade(n, v, l, camera.intensity * camera.brightness, diffuse, specular, shininess)
             * cone * attenuate(camera.attenuation, distance);

    // The lamp or the neon tube, which goes dark while it flickers.
    for (int i = 0; i < min(amountOfPointLights, maxPointLights); ++i) {
        vec3 toLight = pointLights[i].position - worldPosition;
        float d = length(toLight);
        color += shade(n, v, toLight / max(d, 1e-4), pointLights[i].color, diffuse, specular, shininess)
                 * attenuate(pointLights[i].attenuation, d) * camera.brightnessModifier;
    }

    fragColor = vec4(color, alpha);
    // Only light beyond white glows: a wet highlight right under the flashlight.
    brightColor = vec4(max(color - vec3(1.0), vec3(0.0)), alpha);
}
