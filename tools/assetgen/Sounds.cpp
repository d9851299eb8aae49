#include "Generators.h"

void generateSounds(const std::filesystem::path& /*root*/)
{
}
