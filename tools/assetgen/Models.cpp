#include "Generators.h"
#include "ModelParts.h"
#include "TextureMaps.h"

#include <cstdio>

void generateModels(const std::filesystem::path& root)
{
    const std::filesystem::path objects = root / "objects";
    writeSurfaceTextures(objects / "textures");

    const struct {
        const char* name;
        Model (*build)();
    } models[] = {
        {"building", buildingModel},
        {"pipes", pipesModel},
        {"water", waterModel},
        {"table", tableModel},
        {"shelf", shelfModel},
        {"pillar", pillarModel},
        {"work_lamp", workLampModel},
        {"neon_tube", neonTubeModel},
        {"door", doorModel},
        {"key", keyModel},
        {"battery", batteryModel},
        {"resistance", resistorModel},
        {"button", buttonModel},
        {"button_panel", buttonPanelModel},
        {"electric_box", electricBoxModel},
        {"elevator", elevatorModel},
        {"elevator_left_doors", [] { return elevatorLeafModel(true); }},
        {"elevator_right_doors", [] { return elevatorLeafModel(false); }},
    };
    std::size_t triangles = 0;
    for (const auto& model : models)
        triangles += writeObj(model.build(), objects, model.name);

    // Loose crates carry a convex collision hull beside their model; box.obj at the top
    // of the tree is the model of sections that name none, so it gets one as well.
    triangles += writeObj(crateModel(false), objects, "crate");
    writeCollisionFile(crateHull(), objects, "crate");
    writeObj(crateModel(true), root, "box");
    writeCollisionFile(crateHull(), root, "box");
    std::printf("models: %zu triangles in %zu models\n", triangles, std::size(models) + 1);
}
