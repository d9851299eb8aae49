/*
 * Places the fixed puzzle pieces first and the generic sections after them, appending each object
 * to `objects`, whose entries releaseLevel deletes at the end. Within a generic section control
 * runs from loadSection through createObject to the templates, which load a model for the first
 * object and copy `sectionPrototype` for the ones after it. That global is the only link between
 * one object and the next, so it must be null when a section starts. The hand effect must exist
 * before the first pick-up item is made, because makeItem stores its pointer in the item.
 */
#include "level/SceneAssembly.h"

#include "app/Globals.h"
#include "render/ParticleSystem.h"
#include "render/Shader.h"
#include "render/SharedTextures.h"
#include "world/Battery.h"
#include "world/Button3D.h"
#include "world/ButtonPanel.h"
#include "world/Door3D.h"
#include "world/Dynamic3D.h"
#include "world/ElectricBox.h"
#include "world/ElevatorDoor.h"
#include "world/Key3D.h"
#include "world/NoCollision3D.h"
#include "world/Resistance.h"
#include "world/Static3D.h"
#include "world/Water3D.h"

#include <AL/al.h>

Object3D* sectionPrototype = nullptr;

namespace {

// The switch box's sparks: an endless glowing spray from its broken contact.
ParticleSystem* makeSparkSystem()
{
    return new ParticleSystem(15, 0.75f, glm::vec3(-4.325f, 1.415f, -1.687f), glm::vec3(0.55f, 0.3f, 0.0f), 0.005f,
                              0.1f, 1.0f, 5.0f, true, true, "assets/particles/spark.png");
}

// The burst where an item is taken; the items move it to themselves before bursting.
ParticleSystem* makeHandSystem()
{
    return new ParticleSystem(3, 0.45f, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0.0f, 0.5f, 0.0f), 0.1f, 0.1f, 1.0f,
                              2.5f, false, false, "assets/particles/hand.png");
}

// A puzzle part's loose model: the copy on view from the start, and the copy its holder
// shows once the part is put in, hidden until then. Both without collider.
struct PartCopies {
    // Neither pointer owns its model: both models are also in `objects`, which deletes them.
    NoCollision3D* shown = nullptr;
    NoCollision3D* hidden = nullptr;
};

// One "path" key serves both copies, while "shown" and "hidden" are separate placement keys; a
// copy whose key is absent stands at the origin.
PartCopies placePartCopies(const LevelReader& reader, const std::string& section, const std::string& defaultPath,
                           const std::shared_ptr<Shader>& sceneShader)
{
    PartCopies copies;
    const std::string path = reader.Get(section, "path", defaultPath);
    copies.shown = new NoCollision3D(path.c_str(), readPlacement(reader, section, "shown"), sceneShader);
    objects.push_back(copies.shown);
    // Made from the shown copy instead of the path, so that one has to be constructed first.
    copies.hidden = new NoCollision3D(*copies.shown, readPlacement(reader, section, "hidden"));
    copies.hidden->visible = false;
    objects.push_back(copies.hidden);
    return copies;
}

// The elevator puzzle: the doors, the switch box that powers them and the panel inside.
// The box and the panel are linked to the doors and to the hidden copies they show.
ElevatorDoor* placeElevatorDoor(const LevelReader& reader, const std::shared_ptr<Shader>& sceneShader)
{
    const std::string right = reader.Get("ElevatorDoors", "pathRight", "assets/objects/elevator_right_doors.obj");
    const std::string left = reader.Get("ElevatorDoors", "pathLeft", "assets/objects/elevator_left_doors.obj");
    auto* doors = new ElevatorDoor(left.c_str(), right.c_str(), readPlacement(reader, "ElevatorDoors", "0"), sceneShader);
    objects.push_back(doors);
    return doors;
}

// The doors and the hidden resistor come in as plain pointers, so both must be placed before the
// box. The caller keeps the returned box to start its sound.
ElectricBox* placeElectricBox(const LevelReader& reader, ParticleSystem* sparks, NoCollision3D* hiddenResistor,
                              ElevatorDoor* doors, const std::shared_ptr<Shader>& sceneShader)
{
    const std::string path = reader.Get("ElectricBox", "path", "assets/objects/electric_box.obj");
    auto* box = new ElectricBox(path.c_str(), readPlacement(reader, "ElectricBox", "0"), sceneShader);
    box->sparks = sparks;
    box->insertedResistor = hiddenResistor;
    box->elevatorDoor = doors;
    objects.push_back(box);
    return box;
}

void placeButtonPanel(const LevelReader& reader, NoCollision3D* hiddenButton, ElevatorDoor* doors,
                      const std::shared_ptr<Shader>& sceneShader)
{
    const std::string path = reader.Get("ButtonPanel", "path", "assets/objects/button_panel.obj");
    auto* panel = new ButtonPanel(path.c_str(), readPlacement(reader, "ButtonPanel", "0"), sceneShader);
    panel->elevatorDoor = doors;
    panel->setButton(hiddenButton);
    objects.push_back(panel);
}

// Kind needs two constructors: one from a path and one from an existing object. In a section with
// three places the first object is loaded, the second copied from the first and the third from the
// second, since createObject moves the prototype on each time. A copy uses neither path nor
// sceneShader.
template <typename Kind>
Kind* makeFromModelOrPrototype(const std::string& path, const Pose& pose, const std::shared_ptr<Shader>& sceneShader)
{
    if (sectionPrototype == nullptr)
        return new Kind(path.c_str(), pose, sceneShader);
    return new Kind(*sectionPrototype, pose);
}

// Every pick-up item, first of its section or copy, bursts the shared hand effect.
template <typename Item>
Object3D* makeItem(const std::string& path, const Pose& pose, const std::shared_ptr<Shader>& sceneShader)
{
    // The effect is set after construction on both routes, so it does not depend on what a copy
    // takes over from the prototype.
    Item* item = makeFromModelOrPrototype<Item>(path, pose, sceneShader);
    item->handParticles = handParticleSystem;
    return item;
}

} // namespace

void buildScene(const std::string& positionsPath)
{
    const SharedTextures sharedTextures;
    std::shared_ptr<Shader> sceneShader =
        std::make_shared<Shader>("assets/shaders/phong.vert", "assets/shaders/phong.frag");
    blurShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/blur.frag");
    bloomShader = std::make_shared<Shader>("assets/shaders/quad.vert", "assets/shaders/bloom.frag");

    ParticleSystem* sparks = makeSparkSystem();
    particleSystems.push_back(sparks);
    handParticleSystem = makeHandSystem();
    // The list owns the system; the global only lets makeItem find it.
    particleSystems.push_back(handParticleSystem);

    const LevelReader reader(positionsPath);
    ElevatorDoor* elevatorDoor = placeElevatorDoor(reader, sceneShader);
    const PartCopies resistor = placePartCopies(reader, "Resistance", "assets/objects/resistance.obj", sceneShader);
    ElectricBox* electricBox = placeElectricBox(reader, sparks, resistor.hidden, elevatorDoor, sceneShader);
    const PartCopies button = placePartCopies(reader, "Button", "assets/objects/button.obj", sceneShader);
    placeButtonPanel(reader, button.hidden, elevatorDoor, sceneShader);

    // The puzzle's own sections come up here too, but without a "type" key loadSection passes over
    // them. The order is by name, not by place in the file: "Crate10" is loaded before "Crate2".
    for (const std::string& section : reader.Sections())
        loadSection(reader, section, sceneShader);

    // The broken box crackles from the first frame until it is repaired.
    alSourcePlay(electricBox->source);
}

void loadSection(const LevelReader& reader, const std::string& section, const std::shared_ptr<Shader>& sceneShader)
{
    // A "type" that cannot be read as an integer also gives -1, so such a section places nothing.
    const GenericSection generic = readGenericSection(reader, section);
    if (generic.type == -1)
        return;
    // Each index is itself the name of a placement key. With size 5 and load 2, a draw of 3 then 0
    // reads the keys "3" and "0": the object at "3" loads the model and the one at "0" copies it.
    for (int index : choosePlacements(reader, section, generic))
        createObject(generic.path, generic.type, readPlacement(reader, section, std::to_string(index)), sceneShader);
    // Otherwise the next section's first object would be copied from this section's last one, and
    // its own path would never be read.
    sectionPrototype = nullptr;
}

// The path counts only while `sectionPrototype` is null. A second call with another path still
// copies the first object until the prototype is cleared.
void createObject(const std::string& path, int type, const Pose& pose, const std::shared_ptr<Shader>& sceneShader)
{
    Object3D* object = nullptr;
    switch (type) {
    case 0:
        object = makeItem<Battery>(path, pose, sceneShader);
        break;
    case 2:
        object = makeItem<Button3D>(path, pose, sceneShader);
        break;
    case 4:
        object = makeFromModelOrPrototype<Door3D>(path, pose, sceneShader);
        break;
    case 7:
        object = makeItem<Key3D>(path, pose, sceneShader);
        break;
    case 8:
        object = makeItem<Resistance>(path, pose, sceneShader);
        break;
    case 1:
        object = makeFromModelOrPrototype<Dynamic3D>(path, pose, sceneShader);
        break;
    case 6:
        object = makeFromModelOrPrototype<Water3D>(path, pose, sceneShader);
        break;
    case 9:
        object = makeFromModelOrPrototype<Static3D>(path, pose, sceneShader);
        break;
    default:
        // 3, 5 and unknown codes make nothing.
        break;
    }
    // Leaving here keeps null pointers out of `objects`, which the release functions dereference
    // unchecked, and leaves the prototype as it was.
    if (object == nullptr)
        return;
    sectionPrototype = object;
    objects.push_back(object);
}

// The objects stay alive and listed, and with them their hold on the lit-scene program.
void releaseSceneGpuObjects()
{
    for (Object3D* object : objects)
        object->releaseGpuObjects();
    blurShader.reset();
    bloomShader.reset();
}

void releaseLevel()
{
    // This comes before the deletions because it goes through the same pointers.
    releaseSceneGpuObjects();
    for (Object3D* object : objects)
        delete object;
    objects.clear();
    sectionPrototype = nullptr;
    for (ParticleSystem* system : particleSystems) {
        system->releaseGpuObjects();
        delete system;
    }
    particleSystems.clear();
    // It pointed at a system the loop has just deleted as a list entry, so it gets no delete of
    // its own.
    handParticleSystem = nullptr;
}
