// The entry point of dunvale, which turns a TEX file into palette.act and one PNG file per
// texture.
#pragma once

#include <string>
#include <vector>

namespace extractor {

// Runs the extractor with its command-line arguments (the program name not included),
// printing its progress on standard output. Errors are not caught here.
void Main(const std::vector<std::string>& args);

}  // namespace extractor
