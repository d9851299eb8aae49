#include "player/Captions.h"

#include "player/GuiText.h"
#include "player/HudRect.h"

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Every caption's text, in the order of the enumeration.
const std::array<std::string, 9> captionTexts = {
    "[ghostly shriek]",          // GhostAttack
    "[flashlight clicks]",       // FlashlightClicks
    "[electric crackle]",        // ElectricCrackle
    "[humming]",                 // Humming
    "[elevator doors]",          // ElevatorDoors
    "[door rattles, locked]",    // DoorLocked
    "[key turns in the lock]",   // DoorUnlocks
    "[door creaks open]",        // DoorOpens
    "[splashing steps]",         // SplashingSteps
};

// The 100-pixel glyphs at 36 % on a 1920-wide HUD: 24 pixels on a 1280-wide window,
// whose capitals stand 17 pixels and small letters 13.
constexpr float captionScale = 0.36f;
constexpr float captionAlpha = 0.95f;
const glm::vec4 backingColour(0.0f, 0.0f, 0.0f, 0.7f);

} // namespace

const std::string& captionText(Caption caption)
{
    return captionTexts.at(static_cast<size_t>(caption));
}

Captions::Captions(int W, int H, float u)
    : W(W), H(H), scale(captionScale * u / 1920.0f), firstBaseline(0.12f * static_cast<float>(H)),
      spacing(150.0f * captionScale * u / 1920.0f)
{
}

Captions::~Captions() = default;

void Captions::watch(ALuint source, Caption caption, ALuint buffer, float hearingDistance)
{
    if (source != 0)
        sounds.push_back({source, caption, buffer, hearingDistance});
}

bool Captions::playing(const Watched& sound) const
{
    ALint state = AL_STOPPED;
    alGetSourcei(sound.source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING)
        return false;
    if (sound.buffer != 0) {
        ALint buffer = 0;
        alGetSourcei(sound.source, AL_BUFFER, &buffer);
        if (static_cast<ALuint>(buffer) != sound.buffer)
            return false;
    }
    if (sound.hearingDistance > 0.0f) {
        glm::vec3 at(0.0f);
        glm::vec3 ear(0.0f);
        alGetSource3f(sound.source, AL_POSITION, &at.x, &at.y, &at.z);
        alGetListener3f(AL_POSITION, &ear.x, &ear.y, &ear.z);
        if (glm::distance(at, ear) > sound.hearingDistance)
            return false;
    }
    return true;
}

std::vector<Caption> Captions::heard() const
{
    std::vector<Caption> result;
    for (const Watched& sound : sounds)
        if (std::find(result.begin(), result.end(), sound.caption) == result.end() && playing(sound))
            result.push_back(sound.caption);
    return result;
}

void Captions::draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader,
                    float brightness)
{
    const std::vector<Caption> now = heard();
    if (now.empty())
        return;
    if (line == nullptr) {
        line = std::make_unique<GuiText>(W, H, "assets/gui/Roboto-Regular.ttf", "", 0.0f, 0.0f, scale, captionAlpha);
        backing = std::make_unique<HudRect>(W, H, backingColour);
    }
    // The backing reaches from below the descenders to above the capitals of the
    // 100-pixel glyphs, with a margin of a quarter of their height at each end.
    const float glyph = 100.0f * scale;
    for (size_t i = 0; i < now.size(); ++i) {
        line->setText(captionText(now[i]));
        const float width = line->lineWidth();
        line->x = std::floor(0.5f * (static_cast<float>(W) - width));
        line->y = firstBaseline + static_cast<float>(i) * spacing;
        backing->draw(componentShader, 1.0f, line->x - 0.25f * glyph, line->y - 0.35f * glyph,
                      line->x + width + 0.25f * glyph, line->y + 0.95f * glyph);
        line->draw(textShader, brightness);
    }
}
