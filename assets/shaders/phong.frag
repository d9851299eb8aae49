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

const int maxPointLights = 4; // a power of two: see the point-light loop

// The scene pass compiles one program per kind of surface, defining these as true or
// false, so the branches of the other kinds drop out. A software renderer runs both
// sides of a branch over all its pixels, even when the condition is a uniform. Without
// the definitions the material's uniforms decide.
#ifndef HAS_AMBIENT_MAP
#define HAS_AMBIENT_MAP material.hasAmbientTextureMap
#endif
#ifndef HAS_DIFFUSE_MAP
#define HAS_DIFFUSE_MAP material.hasDiffuseTextureMap
#endif
#ifndef HAS_SPECULAR_MAP
#define HAS_SPECULAR_MAP material.hasSpecularTextureMap
#endif
#ifndef HAS_ALPHA_MAP
#define HAS_ALPHA_MAP material.hasAlphaTextureMap
#endif
#ifndef HAS_NORMAL_MAP
#define HAS_NORMAL_MAP material.hasNormalTextureMap
#endif
#ifndef SHINES_BY_ITSELF
#define SHINES_BY_ITSELF material.isAffectedByLight
#endif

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
    if (!HAS_NORMAL_MAP)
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
    vec4 diffuseSample = HAS_DIFFUSE_MAP ? texture(material.diffuseTextureMapUnit, texCoord) : vec4(1.0);
    vec3 diffuse = material.diffuseColor * diffuseSample.rgb;
    vec3 ambient = material.ambientColor * (HAS_AMBIENT_MAP
                       ? texture(material.ambientTextureMapUnit, texCoord).rgb : diffuseSample.rgb);
    float specularStrength = HAS_SPECULAR_MAP ? texture(material.specularTextureMapUnit, texCoord).r : 1.0;
    vec3 specular = material.specularColor * specularStrength;
    float alpha = material.alpha * diffuseSample.a;
    if (HAS_ALPHA_MAP)
        alpha *= texture(material.alphaTextureMapUnit, texCoord).r;
    // Highlights stay tight even when the file gives no exponent.
    float shininess = max(material.shininess, 16.0);

    if (SHINES_BY_ITSELF) {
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
    // The loop's condition holds no constant: given one, compilers unroll the loop into
    // maxPointLights guarded copies, and a software renderer runs every copy, lit or
    // not. So the bound is the uniform alone, and the array's end is kept inside.
    for (int i = 0; i < amountOfPointLights; ++i) {
        if (i < maxPointLights) {
            PointLight light = pointLights[i & (maxPointLights - 1)];
            vec3 toLight = light.position - worldPosition;
            float d = length(toLight);
            color += shade(n, v, toLight / max(d, 1e-4), light.color, diffuse, specular, shininess)
                     * attenuate(light.attenuation, d) * camera.brightnessModifier;
        }
    }

    fragColor = vec4(color, alpha);
    // Only light beyond white glows: a wet highlight right under the flashlight.
    brightColor = vec4(max(color - vec3(1.0), vec3(0.0)), alpha);
}
