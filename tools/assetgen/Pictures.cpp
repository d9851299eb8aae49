#include "Generators.h"

void generatePictures(const std::filesystem::path& /*root*/)
{
}
