#include "app/GameDriver.h"

#include "app/FrameBudget.h"
#include "app/Game.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "app/Settings.h"
#include "app/SoundSources.h"
#include "app/Window.h"
#include "level/SceneAssembly.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Input.h"
#include "player/Interaction.h"
#include "render/FrameComposer.h"
#include "render/SceneQueue.h"
#include "world/Object3D.h"

#include <AL/al.h>
#include <AL/alut.h>
#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The looping ambient sound, from start-up to shutdown.
ALuint ambientSource = 0;
ALuint ambientBuffer = 0;

void startAmbientSound()
{
    ambientBuffer = alutCreateBufferFromFile("assets/audio/ambient.wav");
    ambientSource = makeSoundSource();
    alSource3f(ambientSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(ambientSource, AL_PITCH, 1.0f);
    alSourcef(ambientSource, AL_GAIN, 0.15f);
    alSourcei(ambientSource, AL_LOOPING, AL_TRUE);
    alSourcei(ambientSource, AL_BUFFER, static_cast<ALint>(ambientBuffer));
    alSourcePlay(ambientSource);
}

void stopAmbientSound()
{
    deleteSoundSource(ambientSource);
    alDeleteBuffers(1, &ambientBuffer);
    ambientSource = ambientBuffer = 0;
}

// The same frame time, keys and pad for one pass.
class InjectedFrameInput : public FrameInput {
public:
    InjectedFrameInput(float seconds, int flags, bool running, const GamepadState& pad = {})
        : seconds(seconds), flags(flags), running(running), pad(pad)
    {
    }
    void loadingEnded() override {}
    float frameTime() override { return seconds; }
    int movementFlags() override { return flags; }
    bool run() override { return running; }
    GamepadState gamepad() override { return pad; }

private:
    float seconds;
    int flags;
    bool running;
    GamepadState pad;
};

// One frame drawn and never shown, at the end of loading while the start picture is still
// up, with every hidden object shown for it. A software renderer (llvmpipe) compiles each
// program's machine code for the state it is drawn in at its first draw; drawn here, that
// costs the first frames of play nothing. Nothing moves: the frame time is 0.
void drawUnseenFrame()
{
    std::vector<Object3D*> shown;
    for (Object3D* object : objects)
        if (!object->visible) {
            object->visible = true;
            shown.push_back(object);
        }
    const float frameTime = deltaTime;
    deltaTime = 0.0f;
    renderFrame();
    glFinish();
    deltaTime = frameTime;
    for (Object3D* object : shown)
        object->visible = false;
}

StickTuning stickTuning()
{
    return {settings.stickSensitivity, settings.stickDeadZone, settings.invertY};
}

// Ending the window system unloads the GL driver, and the sanitizer build's leak check at
// exit could then no longer tell the driver's own leaks (which its suppressions name by
// library) from ours. In that build every library loaded stays loaded to the end.
void keepLibrariesLoadedForTheLeakCheck()
{
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* list) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(list)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

} // namespace

int GameDriver::start(int argc, char** argv, const std::function<void(Settings&)>& adjust)
{
    // Linux gives the game no console window of its own to hide.
    loadSettings();
    if (adjust)
        adjust(settings);
    window = createWindow();
    gamepadMappingsLoaded = loadGamepadMappings(gamepadMappingsFile);

    // Tools and tests that have no argument vector of their own pass none at all.
    if (!(argv != nullptr ? alutInit(&argc, argv) : alutInit(nullptr, nullptr))) {
        std::fprintf(stderr, "%s\n", alutGetErrorString(alutGetError()));
        return 1;
    }
    // The player's volume scales everything heard at once: the listener's gain.
    alListenerf(AL_GAIN, settings.volume);
    startAmbientSound();
    initPhysics();

    lastCursorX = static_cast<float>(settings.width) * 0.5f;
    lastCursorY = static_cast<float>(settings.height) * 0.5f;

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);

    camera = createCamera();
    gui = new Gui(static_cast<int>(settings.width), static_cast<int>(settings.height));

    firstFrame = true;
    runToggledOn = false;
    physicsClock = FixedStepClock(1.0f / static_cast<float>(settings.refreshRate));
    sceneScale = AdaptiveScale(settings.targetFps, settings.renderScaleFloor);
    setAdaptiveSceneScale(sceneScale.scale());
    applied = settings;
    return 0;
}

GamepadActions GameDriver::padPass(const GamepadState& state, float frameSeconds)
{
    // Both rules see every pass, so that neither takes a button held across a view's
    // opening or closing for a new press.
    const bool viewWasOpen = gui->viewOpen();
    GamepadActions world = readGamepad(gamepadMemory, state, deltaTime, stickTuning());
    padOnViews(readMenuPad(menuPadMemory, state, frameSeconds));
    if (!viewWasOpen && !gui->viewOpen())
        return world;
    if (!gui->viewOpen()) {
        // Closed now: what is still held acts in the world only from its next press.
        for (size_t i = 0; i < state.buttons.size(); ++i)
            gamepadMemory.stale[i] = gamepadMemory.stale[i] || state.buttons[i];
    }
    return {};
}

void GameDriver::applyChangedSettings()
{
    if (settings.vsync != applied.vsync)
        windowSwapIntervalCall(swapInterval());
    if (settings.fov != applied.fov)
        camera->setFieldOfView(settings.fov, static_cast<float>(settings.width) / static_cast<float>(settings.height));
    if (settings.brightness != applied.brightness)
        camera->brightness = settings.brightness;
    if (settings.volume != applied.volume)
        alListenerf(AL_GAIN, settings.volume);
    if (settings.targetFps != applied.targetFps || settings.renderScaleFloor != applied.renderScaleFloor) {
        sceneScale = AdaptiveScale(settings.targetFps, settings.renderScaleFloor);
        setAdaptiveSceneScale(sceneScale.scale());
    }
    if (settings.renderScale != applied.renderScale || settings.glowScale != applied.glowScale)
        refreshFrameTargets();
    applied = settings;
}

double GameDriver::loadingTime() const
{
    return loadingClock ? loadingClock() : glfwGetTime();
}

void GameDriver::startAtAffordableScale(double unseenFrameSeconds)
{
    // The unseen frame was drawn at the floor, paying for the programs' machine code as
    // well as for its pixels (and drawing the hidden objects too). When even it, grown to
    // the full picture's pixels, fits the target, the full picture does. Otherwise one
    // more frame at the floor, which costs what a frame of play there does, chooses. A
    // slow machine's first frames are then drawn at a scale it can afford instead of one
    // full-scale frame after another until the first half second has been judged, and
    // loading draws no full-scale frame at all.
    const float drawnAt = sceneScaleInUse();
    sceneScale.startFrom(static_cast<float>(unseenFrameSeconds), drawnAt);
    if (sceneScale.scale() < 1.0f) {
        const float frameTime = deltaTime;
        deltaTime = 0.0f;
        const double begin = loadingTime();
        renderFrame();
        glFinish();
        sceneScale.startFrom(static_cast<float>(loadingTime() - begin), drawnAt);
        deltaTime = frameTime;
    }
    setAdaptiveSceneScale(sceneScale.scale());
}

void GameDriver::runPass(FrameInput& input, const std::string& positionsPath)
{
    if (budget != nullptr)
        budget->beginFrame();

    // Later passes need no clear of the window: the composite writes every pixel.
    if (firstFrame) {
        // The start picture stays on screen while the level loads; no events are
        // polled meanwhile. Every program the level can need is made behind it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gui->showStartScreen = true;
        gui->draw(settings.brightness);
        glfwSwapBuffers(window);
        // With render_scale = auto the targets are first made at the floor, the cheapest
        // to make and to draw the unseen frame into; the frame's cost then picks the scale.
        const bool timed = settings.adaptiveScale();
        if (timed)
            setAdaptiveSceneScale(sceneScale.scales().back());
        buildScene(positionsPath);
        gui->loadEndingScreens();
        createBloomBuffers();
        prepareScenePrograms();
        gui->showStartScreen = false;
        const double unseenStart = timed ? loadingTime() : 0.0;
        drawUnseenFrame();
        if (timed)
            startAtAffordableScale(loadingTime() - unseenStart);
        firstFrame = false;
        input.loadingEnded();
    }

    // Taken as it is, however long (a stall of seconds: a window drag, a slow disk):
    // the battery and the darkness run on the time that went by, the body walks it in
    // pieces along whatever it meets, and the animation paths carry what is left of a
    // frame into their next key, so no moment of the puzzle is skipped. Only the loose
    // bodies' catch-up is capped (FixedStepClock).
    //
    // While a view is open (options, calibration) the world stands still: a frame that
    // went by with it open moves nothing (battery, darkness and ghost, flicker, doors and
    // paths, particles, physics), and the world takes up again exactly where it stopped.
    const float frameSeconds = input.frameTime();
    measuredFrameTime = frameSeconds;
    const bool paused = gui->viewOpen();
    deltaTime = paused ? 0.0f : frameSeconds;
    gameTime += frameSeconds;
    // With render_scale = auto the frame times so far choose this frame's scale: what
    // the frames cost, paused or not.
    if (settings.adaptiveScale() && sceneScale.addFrame(frameSeconds))
        setAdaptiveSceneScale(sceneScale.scale());

    glfwPollEvents();
    if (budget != nullptr)
        budget->mark(FrameStep::Events);

    // The pad turns the view before anyone walks, so the walk goes the new way.
    const GamepadActions pad = padPass(input.gamepad(), frameSeconds);
    applyChangedSettings();
    const bool turned = pad.turnYaw != 0.0f || pad.turnPitch != 0.0f;
    if (turned)
        turnView(pad.turnYaw, pad.turnPitch);

    // Walking and the aiming ray only in frames with a movement key held (or the pad
    // walking); Shift is read only then. The keys win over the pad. Nobody walks while a
    // view is open.
    const int flags = gui->viewOpen() ? 0 : input.movementFlags();
    if (flags != 0) {
        camera->walk(static_cast<uint8_t>(flags), runRequested(input.run()) || pad.run);
        updateFocus();
    } else if (pad.movementFlags != 0) {
        camera->walk(static_cast<uint8_t>(pad.movementFlags), pad.run || runRequested(input.run()), pad.pace);
        updateFocus();
    } else if (turned) {
        updateFocus();
    }
    // The pad's buttons act as their keys and the left button do.
    if (pad.use)
        useFocused();
    if (pad.reload)
        reloadFlashlight();
    if (pad.switchGlow)
        switchGlow();
    if (pad.quit)
        glfwSetWindowShouldClose(window, GLFW_TRUE);

    if (!paused)
        updatePlayer();
    if (budget != nullptr)
        budget->mark(FrameStep::Logic);
    renderFrame(budget);
    if (frameDrawn)
        frameDrawn();
    glfwSwapBuffers(window);
    if (budget != nullptr)
        budget->mark(FrameStep::Present);

    for (int steps = physicsClock.advance(deltaTime); steps > 0; --steps) {
        scene->step(physicsClock.step);
        ++physicsSteps;
    }
    // The sounds stand still with the world, from the pass a view opens in to the pass
    // it closes in.
    if (gui->viewOpen())
        pauseSounds();
    else
        resumeSounds();
    if (budget != nullptr)
        budget->mark(FrameStep::Physics);

    if (glGetError() != GL_NO_ERROR) {
        std::fputs("GL ERROR DETECTED!!!\n", stdout);
        std::fflush(stdout);
        glErrorReported = true;
    }
    ++passes;
    if (budget != nullptr)
        budget->endFrame();
}

void GameDriver::firstPass(const std::string& positionsPath)
{
    InjectedFrameInput input(0.0f, 0, false);
    runPass(input, positionsPath);
}

void GameDriver::pass(float frameSeconds, int movementFlags, bool run)
{
    InjectedFrameInput input(frameSeconds, movementFlags, run);
    runPass(input);
}

void GameDriver::pass(float frameSeconds, const GamepadState& pad)
{
    InjectedFrameInput input(frameSeconds, 0, false, pad);
    runPass(input);
}

void GameDriver::play(float seconds, float dt, int movementFlags, bool run)
{
    if (!(dt > 0.0f))
        return;
    const float end = gameTime + seconds;
    while (gameTime < end)
        pass(dt, movementFlags, run);
}

// GLFW hands back the callback it replaces: taking it and putting it straight back
// reaches exactly what the window installed.
void GameDriver::sendKey(int key, int action)
{
    GLFWkeyfun installed = glfwSetKeyCallback(window, nullptr);
    glfwSetKeyCallback(window, installed);
    if (installed != nullptr)
        installed(window, key, glfwGetKeyScancode(key), action, 0);
}

void GameDriver::tapKey(int key)
{
    sendKey(key, GLFW_PRESS);
    sendKey(key, GLFW_RELEASE);
}

void GameDriver::sendCursor(double x, double y)
{
    GLFWcursorposfun installed = glfwSetCursorPosCallback(window, nullptr);
    glfwSetCursorPosCallback(window, installed);
    if (installed != nullptr)
        installed(window, x, y);
}

void GameDriver::sendMouseButton(int button, int action)
{
    GLFWmousebuttonfun installed = glfwSetMouseButtonCallback(window, nullptr);
    glfwSetMouseButtonCallback(window, installed);
    if (installed != nullptr)
        installed(window, button, action, 0);
}

bool GameDriver::closeRequested() const
{
    return glfwWindowShouldClose(window) != 0;
}

void GameDriver::shutdown()
{
    // A change still in focus in an open view is the player's too.
    if (gui != nullptr)
        gui->options.close();
    // Everything the game made, while the context and the sound system still exist: the
    // level, the post-processing targets, the physics world, the player and the HUD.
    focusedInteractable = nullptr;
    releaseLevel();
    releaseBloomBuffers();
    releasePhysics();
    delete camera;
    camera = nullptr;
    delete gui;
    gui = nullptr;
    stopAmbientSound();
    keepLibrariesLoadedForTheLeakCheck();
    glfwTerminate();
    window = nullptr;
    // Closes the sound context and device; left open, OpenAL Soft reports the device
    // on standard error as the process ends.
    alutExit();
}

void GlfwFrameInput::loadingEnded()
{
    clock.restart(static_cast<float>(glfwGetTime()));
}

float GlfwFrameInput::frameTime()
{
    return clock.tick(static_cast<float>(glfwGetTime()));
}

int GlfwFrameInput::movementFlags()
{
    return ::movementFlags(window);
}

bool GlfwFrameInput::run()
{
    return glfwGetKey(window, GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS;
}

GamepadState GlfwFrameInput::gamepad()
{
    GamepadState pad;
    GLFWgamepadstate state;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        if (!glfwJoystickIsGamepad(jid) || !glfwGetGamepadState(jid, &state))
            continue;
        pad.connected = true;
        for (size_t i = 0; i < pad.axes.size(); ++i)
            pad.axes[i] = state.axes[i];
        for (size_t i = 0; i < pad.buttons.size(); ++i)
            pad.buttons[i] = state.buttons[i] == GLFW_PRESS;
        break;
    }
    return pad;
}
