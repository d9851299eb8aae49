#pragma once

// Captions for [audio] captions: the sounds that tell the player something get a short
// line on the HUD for as long as they are heard, in the bracketed convention players
// know ("[ghostly shriek]"). The objects that own such a sound register its source here
// when they are made; each frame the HUD asks OpenAL which of them are playing. The
// texts live in this module's table and nowhere else.

#include <AL/al.h>

#include <memory>
#include <string>
#include <vector>

class GuiText;
class HudRect;
class Shader;

enum class Caption {
    GhostAttack,
    FlashlightClicks,
    ElectricCrackle,
    Humming,
    ElevatorDoors,
    DoorLocked,
    DoorUnlocks,
    DoorOpens,
    SplashingSteps,
};

// The caption's text, brackets included.
const std::string& captionText(Caption caption);

class Captions {
public:
    // The HUD's window size and reference width (hudReferenceWidth).
    Captions(int W, int H, float u);
    ~Captions();
    Captions(const Captions&) = delete;
    Captions& operator=(const Captions&) = delete;

    // Captions the source while it plays; only while it holds buffer, when that is not 0;
    // only within hearingDistance metres of the listener, when that is above 0.
    void watch(ALuint source, Caption caption, ALuint buffer = 0, float hearingDistance = 0.0f);

    // The captions heard now, each once, in the order they were first watched.
    std::vector<Caption> heard() const;

    // The heard captions centred near the bottom of the window, the first lowest, each on
    // a dark backing; makes its text line at the first draw.
    void draw(const std::shared_ptr<Shader>& textShader, const std::shared_ptr<Shader>& componentShader,
              float brightness);

    // Where the lowest caption's baseline sits and how far apart lines are, pixels.
    float baseline() const { return firstBaseline; }
    float lineSpacing() const { return spacing; }

private:
    struct Watched {
        ALuint source;
        Caption caption;
        ALuint buffer;
        float hearingDistance;
    };
    bool playing(const Watched& sound) const;

    std::vector<Watched> sounds;
    int W;
    int H;
    float scale;
    float firstBaseline;
    float spacing;
    std::unique_ptr<GuiText> line;
    std::unique_ptr<HudRect> backing;
};
