#include "tools/autoplay/Wander.h"

#include "app/GameDriver.h"
#include "app/Globals.h"
#include "app/Physics.h"
#include "physics/Actor.h"
#include "player/Camera.h"
#include "player/Gui.h"
#include "player/Interaction.h"
#include "world/ButtonPanel.h"
#include "world/Door3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/NoCollision3D.h"
#include "world/PickupItem.h"

#include <GLFW/glfw3.h>
#include <glm/geometric.hpp>

#include <time.h>

#include <cstdio>
#include <iterator>

namespace {

constexpr float lowCharge = 8.0f;        // seconds of light left when the bot reloads
constexpr double dieChance = 0.3;        // of a battery being let die
constexpr float shortestDark = 0.5f;     // seconds in the dark before the reload, at least
constexpr float longestDark = 7.5f;      // and at most: the game is lost after 9 s, the ghost is heard after 5
constexpr float firstDark = 6.0f;        // the battery the game starts with is let die, and the ghost heard
constexpr float nearEnough = 1.3f;       // metres from the eye to what the bot uses where it stopped
constexpr int itemChanceInThree = 1;     // stretches that go to an item lying about, while there are some
constexpr int elevatorEvery = 5;         // every this many stretches end in the elevator
constexpr int remapEvery = 12;           // stretches between new maps of the floor

double secondsOf(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class T>
T* first()
{
    const auto found = objectsOf<T>();
    return found.empty() ? nullptr : found.front();
}

glm::vec3 positionOf(const Actor* actor)
{
    return actor->getGlobalPose().p;
}

// Whether the aiming ray from eye towards aim would stop on target.
bool aimable(const glm::vec3& eye, const glm::vec3& aim, const Interactable3D* target)
{
    RaycastHit hit;
    return scene->raycast(eye, aim - eye, aimingDistance - 0.05f, hit, QueryFilter{usableFilter, true, true}) &&
           hit.actor->userData == target;
}

} // namespace

Wander::Wander(GameDriver& driver, const BotOptions& options, float minutes)
    : driver(driver), bot(driver, options), endTime(minutes * 60.0f), random(options.seed + 1u)
{
    bot.reloading = false; // the wander's own battery rules, in beforePass
    lettingDie = true;
    darkWait = firstDark;
    bot.beforePass = [this] { beforePass(); };
    bot.afterPass = [this] { afterPass(); };
    // Reserved once, so that the books the bot keeps do not grow what they measure.
    wallMs.reserve(8192);
    cpuMs.reserve(8192);
    samples.reserve(static_cast<size_t>(endTime / sampleSeconds) + 2);
}

void Wander::beforePass()
{
    if (gui->batteryCharge > 0.0f) {
        if (!lettingDie && gui->batteryCharge < lowCharge)
            reload("reloaded the flashlight");
    } else if (gui->darknessTime >= darkWait) {
        char text[64];
        std::snprintf(text, sizeof text, "reloaded in the dark after %.1f s", static_cast<double>(gui->darknessTime));
        reload(text);
    }
    if (driver.gameTime >= nextGlowFlip) {
        driver.tapKey(GLFW_KEY_B);
        nextGlowFlip += glowSeconds;
    }
    passWallStart = secondsOf(CLOCK_MONOTONIC);
    passCpuStart = secondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

void Wander::afterPass()
{
    wallMs.push_back((secondsOf(CLOCK_MONOTONIC) - passWallStart) * 1000.0);
    cpuMs.push_back((secondsOf(CLOCK_PROCESS_CPUTIME_ID) - passCpuStart) * 1000.0);
    if (gui->batteryCharge <= 0.0f && lettingDie) {
        bot.event("the battery is empty");
        lettingDie = false;
    }
    if (driver.gameTime >= nextSample)
        takeSample();
    if (gui->gameOver && !gameLost) {
        gameLost = true;
        bot.event("the game is lost");
    }
    if (gui->gameEnded && !gameWon) {
        gameWon = true;
        bot.event("the game is won");
    }
    if (driver.gameTime >= endTime || gameLost || gameWon)
        bot.timedOut = true;
}

void Wander::reload(const char* how)
{
    if (gui->spareBatteries == 0)
        return;
    driver.tapKey(GLFW_KEY_SPACE);
    bot.event(std::string(how) + ", " + std::to_string(gui->spareBatteries) + " spare left");
    lettingDie = std::uniform_real_distribution<double>(0.0, 1.0)(random) < dieChance;
    darkWait = std::uniform_real_distribution<float>(shortestDark, longestDark)(random);
}

void Wander::takeSample()
{
    SoakSample sample;
    sample.gameTime = nextSample;
    releaseFreeMemory();
    sample.residentKiB = residentKiB();
    sample.counts = countLiveObjects();
    sample.frames = static_cast<int>(wallMs.size());
    sample.wallWorstMs = largestOf(wallMs);
    sample.wallMedianMs = medianOf(wallMs);
    sample.cpuMedianMs = medianOf(cpuMs);
    sample.load = loadAverage();
    wallMs.clear();
    cpuMs.clear();
    samples.push_back(sample);
    nextSample += sampleSeconds;
    std::fputs(soakTable({sample}).substr(soakTable({}).size()).c_str(), stdout);
    std::fflush(stdout);
}

ButtonPanel* Wander::panel() const
{
    return first<ButtonPanel>();
}

void Wander::openTheWay()
{
    // Each is used once, whichever way the rest of the run goes; none of them is missed
    // by a leak that only their first use would show.
    if (auto* door = first<Door3D>())
        if (bot.use(door, positionOf(door->keyModel->actor), [&] { return door->unlocked; }, "unlocked the door"))
            bot.waitFor([&] { return !door->keyTurning && !door->doorOpening; }, 10.0f);
    mapStale = true;
    if (auto* box = first<ElectricBox>())
        if (bot.use(box, positionOf(box->actor), [] { return !gui->hasResistance; }, "repaired the switch box") &&
            box->elevatorDoor != nullptr)
            bot.waitFor([&] { return box->elevatorDoor->open && !box->elevatorDoor->opening; }, 10.0f);
    mapStale = true;
    if (ButtonPanel* p = panel(); p != nullptr && p->insertedButton != nullptr)
        bot.use(p, positionOf(p->insertedButton->actor), [&] { return p->buttonInserted; },
                "put the button into the panel");
}

bool Wander::walkTo(const glm::dvec3& place)
{
    const FloorGrid::Cell goal = bot.probe.floor().cellOf(place);
    const auto route = bot.probe.route(bot.feet(), [&](const glm::dvec3& p) { return bot.probe.floor().cellOf(p) == goal; });
    if (route.empty()) {
        mapStale = true;
        return false;
    }
    if (!bot.walk(route)) {
        mapStale = true;
        return false;
    }
    return true;
}

void Wander::wanderOnce()
{
    ++stretches;
    if (mapStale || stretches % remapEvery == 0) {
        bot.probe.map(bot.feet());
        mapStale = false;
    }

    std::vector<PickupItem*> lying;
    for (PickupItem* item : objectsOf<PickupItem>())
        if (item->visible)
            lying.push_back(item);
    if (!lying.empty() && std::uniform_int_distribution<int>(0, 2)(random) < itemChanceInThree) {
        PickupItem* item = lying[std::uniform_int_distribution<size_t>(0, lying.size() - 1)(random)];
        bot.use(item, positionOf(item->actor), [&] { return !item->visible; },
                "picked up: " + item->getInteractionText(*gui));
        return;
    }

    ButtonPanel* p = panel();
    if (stretches % elevatorEvery == 0 && p != nullptr && p->insertedButton != nullptr) {
        // Into the elevator: the panel is aimed at from where it can be reached.
        const glm::vec3 hole = positionOf(p->insertedButton->actor);
        const auto route = bot.probe.route(bot.feet(), [&](const glm::dvec3& place) {
            const glm::vec3 eye = glm::vec3(place) + glm::vec3(0.0f, FloorGrid::eyeHeight, 0.0f);
            return glm::length(eye - hole) <= 1.2f && aimable(eye, hole, p);
        });
        if (!route.empty() && bot.walk(route))
            aimOnly(p, hole);
        else
            mapStale = true;
        return;
    }

    const auto& places = bot.probe.floor().places();
    if (places.empty()) {
        mapStale = true;
        bot.frame();
        return;
    }
    auto pick = places.begin();
    std::advance(pick, std::uniform_int_distribution<long>(0, static_cast<long>(places.size()) - 1)(random));
    if (walkTo(pick->second))
        useWhatIsNear();
    else
        bot.frame(); // somewhere the map did not foresee: a pass, then a new map
}

void Wander::useWhatIsNear()
{
    const glm::vec3 eye = camera->eyePosition();
    ButtonPanel* p = panel();
    for (Object3D* object : objects) {
        auto* usable = dynamic_cast<Interactable3D*>(object);
        if (usable == nullptr || !usable->visible || usable->actor == nullptr)
            continue;
        glm::vec3 aim = positionOf(usable->actor);
        if (auto* door = dynamic_cast<Door3D*>(usable); door != nullptr && door->keyModel != nullptr)
            aim = positionOf(door->keyModel->actor);
        if (usable == p && p->insertedButton != nullptr)
            aim = positionOf(p->insertedButton->actor);
        if (glm::length(aim - eye) > nearEnough)
            continue;
        // The panel with its button in would be pressed: looked at only.
        if (usable == p && (p->buttonInserted || !gui->hasButton))
            aimOnly(p, aim);
        else
            bot.aimAndClick(usable, aim, [] { return true; });
        return;
    }
}

bool Wander::aimOnly(Interactable3D* target, const glm::vec3& aim)
{
    bot.lookAt(aim);
    for (int pass = 0; pass < 8 && bot.timeLeft(); ++pass) {
        bot.frame();
        if (focusedInteractable == target)
            return true;
    }
    return false;
}

int Wander::run()
{
    bot.frame();
    bot.event("the game has started");
    driver.tapKey(GLFW_KEY_F10);
    bot.event("used the cheat");
    std::fputs(soakTable({}).c_str(), stdout);

    openTheWay();
    while (bot.timeLeft())
        wanderOnce();

    std::printf("\n%s", soakTable(samples).c_str());
    if (gameLost || gameWon) {
        std::printf("the game was %s: the wander plays on without either\n", gameLost ? "lost" : "won");
        std::fflush(stdout);
        return 1;
    }
    const SoakVerdict verdict = judgeSoak(samples);
    for (const std::string& failure : verdict.failures)
        std::printf("FAIL: %s\n", failure.c_str());
    if (verdict.passed())
        std::printf("nothing grew after the first minute\n");
    // Before the leak check at exit, which ends the process without flushing anything.
    std::fflush(stdout);
    return verdict.passed() ? 0 : 1;
}
