#include "Generators.h"

void generateLevel(const std::filesystem::path& /*root*/)
{
}
