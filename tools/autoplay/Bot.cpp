/*
 * Plays the game unattended through the driver, with mouse and keys or a simulated gamepad, either
 * to the end screen (win) or to the game over (lose). win is a chain of use calls, and each of
 * them maps the floor, walks to a place from which the target can be hit, aims, clicks and then
 * checks the game's own state. Nearly all game time passes through frame, which runs one pass and
 * applies the time limit; padPress runs its two passes directly. Events are printed at once, while
 * their screenshots wait in a queue for the driver's frameDrawn callback. The global scene, camera
 * and GUI must exist before a Bot does.
 */
#include "tools/autoplay/Bot.h"

#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "physics/Actor.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Interaction.h"
#include "world/Button3D.h"
#include "world/ButtonPanel.h"
#include "world/Door3D.h"
#include "world/Interactable3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/Key3D.h"
#include "world/NoCollision3D.h"
#include "world/Resistance.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace {

// Shorter than the reach, so small errors in where the bot stops do not put the target out of
// range.
constexpr float aimDistance = 1.2f;          // eye to aim point when clicking; the ray reaches 1.5
constexpr float lowCharge = 8.0f;            // seconds of light left when the bot reloads
constexpr double arrival = 0.12;             // metres from a route place that count as there
constexpr double walkingSpeed = 3.0;         // metres per second, forward without Shift
constexpr int stuckFrames = 45;              // passes without progress before the route is made anew

// A lying (not yet taken) item of the kind, or null.
template <class T>
T* lyingItem()
{
    for (T* item : objectsOf<T>())
        if (item->visible)
            return item;
    return nullptr;
}

glm::vec3 positionOf(const Actor* actor)
{
    return actor->getGlobalPose().p;
}

// Leaves out y, so a difference in floor height does not keep a place from counting as reached.
double horizontal(const glm::dvec3& a, const glm::dvec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Yaw and pitch in degrees that look along direction, as Camera::updateVectors reads them.
void anglesOf(const glm::vec3& direction, float& yaw, float& pitch)
{
    // direction must not be zero, since it is normalised.
    const glm::vec3 d = glm::normalize(direction);
    // Yaw 0 looks along +x and 90 along +z; the divisor is one degree in radians.
    yaw = std::atan2(d.z, d.x) / 0.01745329f;
    // Rounding can leave y a hair beyond 1, where asin would return NaN.
    pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) / 0.01745329f;
}

// Brings an angle into (-180, 180], so a turn takes the shorter way: 350 becomes -10, and -180
// becomes 180.
float wrapDegrees(float angle)
{
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f)
        angle -= 360.0f;
    if (angle <= -180.0f)
        angle += 360.0f;
    return angle;
}

// The view offsets tried in turn around the aim point, in degrees: the point itself,
// then rings further out.
std::vector<std::pair<float, float>> scanOffsets()
{
    // The exact aim point, then five rings of eight directions 45 degrees apart: 41 views in all.
    std::vector<std::pair<float, float>> offsets{{0.0f, 0.0f}};
    for (float ring : {2.0f, 4.0f, 7.0f, 11.0f, 16.0f})
        for (int k = 0; k < 8; ++k) {
            const float a = static_cast<float>(k) * 0.785398f;
            offsets.emplace_back(ring * std::cos(a), ring * std::sin(a));
        }
    return offsets;
}

// Whether the aiming ray from eye towards aim would stop on target: nothing usable in
// front of it, and its surface within the ray's reach. A look at the world as it is
// now, to choose where to stand; the click itself goes through the real aiming ray.
bool rayFindsTarget(const glm::vec3& eye, const glm::vec3& aim, const Interactable3D* target)
{
    RaycastHit hit;
    // The length is a little under the real ray's 1.5, so a place that passes here has some reach
    // to spare. hit is read only after the raycast has reported one.
    return scene->raycast(eye, aim - eye, 1.45f, hit, QueryFilter{usableFilter, true, true}) &&
           hit.actor->userData == target;
}

void mirrorLevel(ProbeWorld& probe)
{
    for (Object3D* object : objects) {
        probe.mirror(object->actor, object->shape);
        // The elevator door has a second leaf with its own actor; without it the probe would take
        // that half of the doorway for open.
        if (auto* doors = dynamic_cast<ElevatorDoor*>(object))
            probe.mirror(doors->rightActor, doors->rightShape);
    }
}

} // namespace

Bot::Bot(GameDriver& driver, const BotOptions& options)
    : driver(driver), options(options), frameRandom(options.seed)
{
    mirrorLevel(probe);
    // The callback captures this, so the Bot must stay at the same address until its destructor
    // clears it.
    driver.frameDrawn = [this] { takeDueShots(); };
    if (options.gamepad)
        return;
    // The first cursor event only records where the cursor is.
    cursorX = static_cast<double>(settings.width) * 0.5;
    cursorY = static_cast<double>(settings.height) * 0.5;
    driver.sendCursor(cursorX, cursorY);
}

Bot::~Bot()
{
    // Otherwise a later pass would call into a destroyed Bot.
    driver.frameDrawn = nullptr;
}

glm::dvec3 Bot::feet() const
{
    return camera->controller->getFootPosition();
}

bool Bot::timeLeft() const
{
    // Game over stops only a run that reloads, that is win; lose has to play on until it comes.
    return !timedOut && !(reloading && gui->gameOver);
}

// Runs one pass of the game. Loops that call it must check timeLeft or have a bound of their own,
// because it only records that the time is up.
void Bot::frame(int movementFlags)
{
    // Reloads before the pass. On the gamepad this costs two extra passes, which go through
    // padPass and not through frame, so they cannot start another reload and skip the beforePass
    // and afterPass hooks.
    if (reloading && gui->batteryCharge < lowCharge && gui->spareBatteries > 0) {
        if (options.gamepad)
            padPress(GLFW_GAMEPAD_BUTTON_X);
        else
            driver.tapKey(GLFW_KEY_SPACE);
        event("reloaded the flashlight, " + std::to_string(gui->spareBatteries) + " spare left");
    }
    const float frameTime = nextFrameTime();
    if (beforePass)
        beforePass();
    if (options.gamepad)
        padPass(frameTime, movementFlags);
    else
        driver.pass(frameTime, movementFlags, false);
    if (afterPass)
        afterPass();
    // The flag keeps the message to a single line even if passes go on afterwards.
    if (driver.gameTime > options.timeLimit && !timedOut) {
        timedOut = true;
        std::printf("%8.3f s  time limit reached\n", driver.gameTime);
    }
}

float Bot::nextFrameTime()
{
    if (!options.uneven)
        return options.frameTime;
    // Draws from the generator seeded in the constructor, so one build repeats the same frame
    // lengths for the same seed.
    std::uniform_real_distribution<float> length(options.shortestFrame, options.frameTime);
    return length(frameRandom);
}

void Bot::event(const std::string& text, float screenshotDelay)
{
    // Counts even without a screenshot folder; the number starts the file name and so keeps the
    // pictures in the order of events.
    ++eventCount;
    std::printf("%8.3f s  %s\n", driver.gameTime, text.c_str());
    std::fflush(stdout);
    if (options.screenshotDir.empty())
        return;
    std::string name;
    // Replaces everything but letters and digits, so any text makes a usable file name: "took the
    // key" as second event becomes 02-took-the-key. The cast matters because isalnum is undefined
    // for negative char values.
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%02d-", eventCount);
    name = prefix + name;
    // Taken while a later pass has its frame drawn and not yet swapped.
    pendingShots.push_back({driver.gameTime + std::max(screenshotDelay, 0.0f), name});
}

void Bot::takeDueShots()
{
    for (auto shot = pendingShots.begin(); shot != pendingShots.end();)
        if (driver.gameTime > shot->at) {
            // The comparison above is strict, so even a shot without delay waits until game time
            // has moved past its event.
            screenshot(shot->name);
            // erase returns the following element, so the iterator advances by hand only when a
            // shot is kept.
            shot = pendingShots.erase(shot);
        } else {
            ++shot;
        }
}

void Bot::finishShots()
{
    for (int pass = 0; pass < 100 && !pendingShots.empty(); ++pass)
        frame();
}

void Bot::screenshot(const std::string& name)
{
    // The frame is drawn into the window's back buffer and not yet swapped.
    const int width = static_cast<int>(settings.width);
    const int height = static_cast<int>(settings.height);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // By default rows are padded to multiples of four bytes. A width of 1366 gives rows of 4098
    // bytes, which would be padded to 4100 and run past the end of the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL delivers the bottom row first, while PNG starts at the top.
    stbi_flip_vertically_on_write(1);
    const std::string path = options.screenshotDir + "/" + name + ".png";
    if (!stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3))
        std::printf("could not write %s\n", path.c_str());
}

void Bot::padPass(float dt, int movementFlags)
{
    // Works on a copy, so the movement and turn last for this pass only, while held buttons and
    // resting stick positions stay in pad.
    GamepadState state = pad;
    // The left stick fully over, as the keys' flags say.
    const float x = (movementFlags & WalkRight ? 1.0f : 0.0f) - (movementFlags & WalkLeft ? 1.0f : 0.0f);
    // Pushing a stick forward is negative y. Opposite flags cancel each other.
    const float y = (movementFlags & WalkBackward ? 1.0f : 0.0f) - (movementFlags & WalkForward ? 1.0f : 0.0f);
    // Without movement the left stick keeps the resting position from pad, which lose sets to a
    // small drift.
    if (movementFlags != 0) {
        state.axes[GLFW_GAMEPAD_AXIS_LEFT_X] = x;
        state.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = y;
    }
    // The right stick at the tilt whose rate turns the wanted angle in this pass.
    const float wanted = std::hypot(padTurnYaw, padTurnPitch);
    if (wanted > 0.0f && dt > 0.0f) {
        // Works backwards from the wanted angle: over the pass time it becomes a turn rate, then
        // the tilt that gives this rate, then the raw stick reach with the dead zone included.
        const float reach =
            stickReachForTilt(tiltForTurnRate(wanted / dt, settings.stickSensitivity), settings.stickDeadZone);
        // Shares the reach between the axes in proportion: a turn of 3 degrees yaw and 4 pitch has
        // length 5, so the axes get 0.6 and 0.8 of it.
        state.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = reach * padTurnYaw / wanted;
        state.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = -reach * padTurnPitch / wanted * (settings.invertY ? -1.0f : 1.0f);
    }
    // A turn request is good for one pass, and callers set it again each time. If frame reloads
    // first, the button press uses the request up, and the caller works out the remaining turn on
    // its next round.
    padTurnYaw = padTurnPitch = 0.0f;
    driver.pass(dt, state);
}

// Holds the button for one pass and leaves it up for the next, so that a following press of the
// same button starts from a released state.
void Bot::padPress(int button)
{
    pad.buttons[static_cast<size_t>(button)] = true;
    padPass(nextFrameTime(), 0);
    pad.buttons[static_cast<size_t>(button)] = false;
    padPass(nextFrameTime(), 0);
}

void Bot::padLook(float yawDegrees, float pitchDegrees)
{
    // A full tilt turns a few degrees a pass; a long turn takes many.
    for (int turn = 0; turn < 4000 && timeLeft(); ++turn) {
        // Measures what is left from the camera itself on each round, so a turn too long for one
        // pass, or slightly off, is made up in the next.
        const float dYaw = wrapDegrees(yawDegrees - camera->yaw);
        const float dPitch = std::clamp(pitchDegrees, -89.0f, 89.0f) - camera->pitch;
        if (std::abs(dYaw) < 0.01f && std::abs(dPitch) < 0.01f)
            return;
        padTurnYaw = dYaw;
        padTurnPitch = dPitch;
        frame();
    }
}

// Checks both halves of quitting with Back: a press of 0.3 s must leave the game running, and a
// longer hold must close it within 2 s.
bool Bot::padQuit()
{
    const float shortPress = driver.gameTime + 0.3f;
    pad.buttons[GLFW_GAMEPAD_BUTTON_BACK] = true;
    while (driver.gameTime < shortPress)
        frame();
    pad.buttons[GLFW_GAMEPAD_BUTTON_BACK] = false;
    // One pass with the button up separates the short press from the long one, so they do not add
    // up to a single hold.
    frame();
    if (driver.closeRequested()) {
        std::printf("%8.3f s  a short press of Back closed the game\n", driver.gameTime);
        return false;
    }
    const float held = driver.gameTime;
    pad.buttons[GLFW_GAMEPAD_BUTTON_BACK] = true;
    while (!driver.closeRequested() && driver.gameTime < held + 2.0f)
        frame();
    pad.buttons[GLFW_GAMEPAD_BUTTON_BACK] = false;
    if (!driver.closeRequested()) {
        std::printf("%8.3f s  holding Back did not close the game\n", driver.gameTime);
        return false;
    }
    char text[80];
    std::snprintf(text, sizeof text, "held Back for %.2f s: the game closes", driver.gameTime - held);
    event(text);
    return true;
}

// Turns the view to the given angles. With the gamepad this runs as many passes as the turn needs;
// with the mouse it sends one cursor event and runs none.
void Bot::look(float yawDegrees, float pitchDegrees)
{
    if (options.gamepad) {
        padLook(yawDegrees, pitchDegrees);
        return;
    }
    const float dYaw = wrapDegrees(yawDegrees - camera->yaw);
    const float dPitch = std::clamp(pitchDegrees, -89.0f, 89.0f) - camera->pitch;
    if (std::abs(dYaw) < 1e-3f && std::abs(dPitch) < 1e-3f)
        return;
    // Yaw grows with x, pitch with falling y (rising y when the player inverts the view),
    // at the player's turn rate; the callback keeps the last position.
    const float pitchUnits = dPitch / settings.mouseSensitivity * (settings.invertY ? -1.0f : 1.0f);
    // Undoes the game's sensitivity factor: at 0.1 degrees per unit, a turn of 10 degrees moves
    // the cursor by 100 units.
    cursorX = static_cast<double>(lastCursorX) + static_cast<double>(dYaw / settings.mouseSensitivity);
    cursorY = static_cast<double>(lastCursorY) - static_cast<double>(pitchUnits);
    driver.sendCursor(cursorX, cursorY);
}

// The point must differ from the eye position, as the direction between them is normalised.
void Bot::lookAt(const glm::vec3& point)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    anglesOf(point - camera->eyePosition(), yaw, pitch);
    look(yaw, pitch);
}

bool Bot::walk(const std::vector<glm::dvec3>& route)
{
    // One stride is what a pass walks (the longest pass, with uneven frames); a place
    // nearer than half of it counts as reached, or the bot would step to and fro across it.
    const double stride = walkingSpeed * static_cast<double>(options.frameTime);
    // With passes of 1/60 s the stride is 0.05 m and the limits are 0.06 and 0.12. With passes of
    // 0.1 s it is 0.3 m, and they grow to 0.165 and 0.3.
    const double nearEnd = std::max(arrival * 0.5, stride * 0.55);
    const double nearOnTheWay = std::max(arrival, stride);
    // The walk begins at the second place because the first is where the route starts. A route of
    // one place is complete at once.
    size_t next = 1;
    glm::dvec3 lastProgress = feet();
    int still = 0;
    while (next < route.size() && timeLeft()) {
        const glm::dvec3 here = feet();
        const bool last = next + 1 == route.size();
        if (horizontal(here, route[next]) <= (last ? nearEnd : nearOnTheWay)) {
            ++next;
            // No pass is run here, so several places close together are ticked off in one go.
            continue;
        }
        const glm::dvec3 way = route[next] - here;
        const float heading = static_cast<float>(std::atan2(way.z, way.x) / 0.01745329);
        if (options.gamepad) {
            // Turns on the spot when far off the way, else walks and steers at once.
            const float off = wrapDegrees(heading - camera->yaw);
            // The pitch request levels the view during the walk, as look does with its 0 in the
            // mouse branch.
            padTurnYaw = off;
            padTurnPitch = -camera->pitch;
            if (std::abs(off) > 30.0f) {
                frame();
                // Skips the progress check below, so turning on the spot never counts as being
                // stuck.
                continue;
            }
        } else {
            look(heading, 0.0f);
        }
        frame(WalkForward);
        // Progress is measured from the last place that counted, not from the previous pass, so
        // slow sliding along a wall still adds up to 5 cm and resets the counter.
        if (horizontal(feet(), lastProgress) > 0.05) {
            lastProgress = feet();
            still = 0;
        } else if (++still > stuckFrames) {
            if (options.verbose)
                std::printf("%8.3f s  stuck at %.2f %.2f\n", driver.gameTime, feet().x, feet().z);
            return false;
        }
    }
    // False here means that time ran out on the way.
    return next >= route.size();
}

// Scans the views around the aim point from where the player stands and clicks when the game
// reports target as focused. Success is what done says about the game state, not the click itself,
// so a click without effect just moves the scan on.
bool Bot::aimAndClick(Interactable3D* target, const glm::vec3& aim, const std::function<bool()>& done)
{
    float yaw = 0.0f;
    float pitch = 0.0f;
    // Worked out once, since the player does not walk during the scan.
    anglesOf(aim - camera->eyePosition(), yaw, pitch);
    for (const auto& [dy, dp] : scanOffsets()) {
        if (!timeLeft())
            return false;
        look(yaw + dy, pitch + dp);
        // Without this check a click could use some other object near the line of sight.
        if (focusedInteractable != target) {
            frame();
            continue;
        }
        if (options.gamepad) {
            padPress(GLFW_GAMEPAD_BUTTON_A);
        } else {
            driver.sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
            driver.sendMouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
            frame();
        }
        if (done())
            return true;
    }
    return false;
}

bool Bot::use(Interactable3D* target, const glm::vec3& aim, const std::function<bool()>& done,
              const std::string& eventText, float screenshotDelay)
{
    if (target == nullptr) {
        std::printf("%8.3f s  nothing to use for: %s\n", driver.gameTime, eventText.c_str());
        return false;
    }
    // Cells where aiming has already failed. The goal test rejects them, so each new attempt has
    // to pick a different standing place.
    std::set<FloorGrid::Cell> tried;
    for (int attempt = 0; attempt < 8 && timeLeft(); ++attempt) {
        // Maps again on each attempt, because the player has moved and doors may have too.
        probe.map(feet());
        auto goal = [&](const glm::dvec3& place) {
            const glm::vec3 eye = glm::vec3(place) + glm::vec3(0.0f, FloorGrid::eyeHeight, 0.0f);
            // The ray comes last because it costs the most, and the search may test many places.
            return glm::length(eye - aim) <= aimDistance && !tried.contains(probe.floor().cellOf(place)) &&
                   rayFindsTarget(eye, aim, target);
        };
        const std::vector<glm::dvec3> route = probe.route(feet(), goal);
        // Gives up at once, even with attempts left.
        if (route.empty()) {
            std::printf("%8.3f s  no way to reach: %s\n", driver.gameTime, eventText.c_str());
            return false;
        }
        if (options.verbose)
            std::printf("%8.3f s  route of %zu legs to %.2f %.2f\n", driver.gameTime, route.size() - 1,
                        route.back().x, route.back().z);
        if (!walk(route))
            continue; // stuck: map again from here
        // Entered after a completed walk only; getting stuck on the way says nothing about the
        // place itself.
        tried.insert(probe.floor().cellOf(route.back()));
        if (aimAndClick(target, aim, done)) {
            event(eventText, screenshotDelay);
            return true;
        }
        if (options.verbose)
            std::printf("%8.3f s  could not aim from %.2f %.2f\n", driver.gameTime, feet().x, feet().z);
    }
    return false;
}

// Runs passes until the condition holds. It is tested before the time, so one that is already true
// costs no pass, and one that comes true in the last pass still counts. seconds is game time, not
// real time.
bool Bot::waitFor(const std::function<bool()>& condition, float seconds)
{
    const float until = driver.gameTime + seconds;
    while (!condition()) {
        if (!timeLeft() || driver.gameTime > until)
            return false;
        frame();
    }
    return true;
}

// Plays the whole game in its fixed order: key, door, resistor, switch box, elevator button,
// panel. Each step ends at a state the next one relies on, and the first failure ends the run with
// false.
bool Bot::win()
{
    reloading = true;
    frame();
    event("the game has started");
    // Where this run's random choice put the items.
    auto where = [](const char* name, const Object3D* item) {
        if (item != nullptr)
            std::printf("           %s at %.2f %.2f %.2f\n", name, positionOf(item->actor).x, positionOf(item->actor).y,
                        positionOf(item->actor).z);
    };
    where("key", lyingItem<Key3D>());
    where("resistor", lyingItem<Resistance>());
    where("button", lyingItem<Button3D>());

    auto* key = lyingItem<Key3D>();
    if (!use(key, positionOf(key ? key->actor : nullptr), [] { return gui->hasKey; }, "took the key"))
        return false;

    auto doors = objectsOf<Door3D>();
    Door3D* door = doors.empty() ? nullptr : doors.front();
    // Aims at the door's key model, while the object that must have the focus is the door.
    if (door == nullptr ||
        !use(door, positionOf(door->keyModel->actor), [&] { return door->unlocked; }, "unlocked the door", 0.8f))
        return false;
    // Unlocking only starts the movement. Waiting for the key and the door to come to rest keeps
    // the next floor map from being made with the door half open.
    if (!waitFor([&] { return !door->keyTurning && !door->doorOpening; }, 10.0f))
        return false;
    event("the door is open");

    auto* resistor = lyingItem<Resistance>();
    if (!use(resistor, positionOf(resistor ? resistor->actor : nullptr), [] { return gui->hasResistance; },
             "took the resistor"))
        return false;

    auto boxes = objectsOf<ElectricBox>();
    ElectricBox* box = boxes.empty() ? nullptr : boxes.front();
    if (box == nullptr || !use(box, positionOf(box->actor), [] { return !gui->hasResistance; },
                               "repaired the switch box", 1.0f))
        return false;
    ElevatorDoor* elevator = box->elevatorDoor;
    // Watches the leaves slide apart.
    lookAt(positionOf(elevator->actor) + glm::vec3(0.0f, 1.3f, 0.0f));
    // open alone is not enough: the leaves may still be sliding, and the next route leads from a
    // map made once they rest.
    if (!waitFor([&] { return elevator->open && !elevator->opening; }, 10.0f))
        return false;
    event("the elevator is open");

    auto* button = lyingItem<Button3D>();
    if (!use(button, positionOf(button ? button->actor : nullptr), [] { return gui->hasButton; },
             "took the elevator button"))
        return false;

    auto panels = objectsOf<ButtonPanel>();
    ButtonPanel* panel = panels.empty() ? nullptr : panels.front();
    if (panel == nullptr)
        return false;
    // The panel's own button model marks the hole, and both clicks below aim at this point.
    const glm::vec3 hole = positionOf(panel->insertedButton->actor);
    if (!use(panel, hole, [&] { return panel->buttonInserted; }, "put the button into the panel"))
        return false;
    // The second use of the same panel. The press may already be over when the state is checked,
    // so closing doors count as well.
    if (!use(panel, hole, [&] { return panel->pressing || elevator->closing; }, "pressed the button"))
        return false;
    if (!waitFor([] { return gui->gameEnded; }, 10.0f))
        return false;
    event("the end screen is up");
    // Must come before quitting, as the queued shots need further passes.
    finishShots();
    // A mouse run is done at this point; a gamepad run must also show that Back quits.
    return !options.gamepad || padQuit();
}

// Stands still and lets the battery run out, checking that darkness, the ghost's attack and the
// game over follow in that order. The gamepad run also proves that drifting sticks move nothing.
bool Bot::lose()
{
    // Keeps frame from reloading and lets timeLeft carry on past the game over.
    reloading = false;
    // A worn pad's sticks rest a little off-centre, inside the dead zone.
    const float drift = settings.stickDeadZone * 0.6f;
    // The parts 0.6 and 0.8 form a vector of length 1, so each stick rests at exactly 0.6 of the
    // dead zone's radius.
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_X] = drift * 0.6f;
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_Y] = -drift * 0.8f;
    pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_X] = -drift * 0.8f;
    pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y] = drift * 0.6f;
    frame();
    event("the game has started");
    // Taken after the first pass, with the drift already applied, as the reference for the
    // comparison at the end.
    const glm::dvec3 start = feet();
    const float yaw = camera->yaw;
    const float pitch = camera->pitch;
    if (!waitFor([] { return gui->darknessTime > 0.0f; }, options.timeLimit))
        return false;
    event("the battery is empty, the flashlight is out");
    if (!waitFor([] { return gui->ghostAttackPlayed; }, options.timeLimit))
        return false;
    event("the ghost attacks");
    if (!waitFor([] { return gui->gameOver; }, options.timeLimit))
        return false;
    event("game over");
    finishShots();
    if (!options.gamepad)
        return true;
    // The angles are compared exactly because any turn at all is a failure; the feet are allowed a
    // millimetre.
    if (horizontal(feet(), start) > 1e-3 || camera->yaw != yaw || camera->pitch != pitch) {
        std::printf("%8.3f s  the resting pad moved the player by %.4f m or turned the view\n", driver.gameTime,
                    horizontal(feet(), start));
        return false;
    }
    event("the sticks rested inside their dead zone: the player never moved");
    return padQuit();
}
