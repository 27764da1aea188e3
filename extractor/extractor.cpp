#include "extractor/extractor.h"

#include <string>

#include "core/tex_reader.h"
#include "core/texture_export.h"
#include "platform/console.h"
#include "platform/files.h"

namespace extractor {
namespace {

void PrintBanner() {
  platform::WriteLine();
  platform::WriteLine(" Zarvo! dunvale v2.1.0 ");
  platform::WriteLine("-----------------------");
  platform::WriteLine();
}

void PrintUsage() {
  platform::WriteLine("Invalid program arguments.");
  platform::WriteLine();
  platform::WriteLine("Usage: dunvale.exe <input_file> <output_folder>");
  platform::WriteLine();
  platform::WriteLine("Example: dunvale.exe mazes/text1.tex textures/text1/");
  platform::WriteLine();
}

}  // namespace

void Main(const std::vector<std::string>& args) {
  PrintBanner();
  if (args.size() != 2) {
    PrintUsage();
    return;
  }
  const std::string inputPath = platform::GetFullPath(args[0]);
  const std::string outputPath = platform::GetFullPath(args[1]);

  platform::WriteLine("Reading .tex file \"" + inputPath + "\" ...");
  const core::CMerlinTexturePack pack = core::TexFileReader().Read(inputPath);

  platform::WriteLine("Extracting " + std::to_string(pack.Textures.size()) + " textures to \"" + outputPath + "\"...");
  core::TextureUtil::ExportTexturesToDirectory(pack, outputPath, true);

  platform::WriteLine();
  platform::WriteLine("Done");
  platform::WriteLine();
}

}  // namespace extractor
