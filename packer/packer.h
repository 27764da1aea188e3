// The entry point of kestrin: packs a folder of PNG textures into one TEX file.
#pragma once

#include <string>
#include <vector>

namespace packer {

// Runs one pack with the command-line arguments (the program's name not included). Errors
// are not caught: they end the run.
void Main(const std::vector<std::string>& args);

}  // namespace packer
