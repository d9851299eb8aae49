#include "Generators.h"

void generateModels(const std::filesystem::path& /*root*/)
{
}
