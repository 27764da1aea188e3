/*
 * Takes two paths, reads a whole TEX file into memory and writes its palette and textures out.
 * Reading finishes before the export starts, so an input that the reader refuses leaves the output
 * folder untouched.
 */
#include "extractor/extractor.h"

#include <iostream>

#include "core/tex_reader.h"
#include "core/texture_export.h"
#include "platform/files.h"

namespace extractor {
namespace {

void PrintBanner() {
  std::cout << "\n"
            << " Zarvo! dunvale v2.1.0 \n"
            << "-----------------------\n"
            << "\n";
}

void PrintUsage() {
  std::cout << "Invalid program arguments.\n"
            << "\n"
            << "Usage: dunvale.exe <input_file> <output_folder>\n"
            << "\n"
            << "Example: dunvale.exe mazes/text1.tex textures/text1/\n"
            << "\n";
}

}  // namespace

void Main(const std::vector<std::string>& args) {
  PrintBanner();
  // Any other number of arguments prints the usage and returns normally, with no exception for the
  // caller.
  if (args.size() != 2) {
    PrintUsage();
    return;
  }
  const std::string inputPath = platform::GetFullPath(args[0]);
  const std::string outputPath = platform::GetFullPath(args[1]);

  // Flushed so that the line is out before the read begins, even if that read throws.
  std::cout << "Reading .tex file \"" << inputPath << "\" ...\n" << std::flush;
  const core::CMerlinTexturePack pack = core::TexFileReader().Read(inputPath);

  std::cout << "Extracting " << pack.Textures.size() << " textures to \"" << outputPath << "\"...\n"
            << std::flush;
  core::TextureUtil::ExportTexturesToDirectory(pack, outputPath, true);

  std::cout << "\n"
            << "Done\n"
            << "\n";
}

}  // namespace extractor
