/*
 * Reads the whole TEX file into memory and then exports it together with its palette. Since the
 * export comes second, an input that cannot be read ends the run before the output folder is
 * touched.
 */
#include "extractor/extractor.h"

#include <string>

#include "core/tex_reader.h"
#include "core/texture_export.h"
#include "platform/console.h"
#include "platform/files.h"

namespace extractor {

void Main(const std::vector<std::string>& args) {
  platform::WriteBanner("dunvale v2.1.0");
  // Exactly two arguments are accepted; any other count prints the usage and returns normally,
  // without an error.
  if (args.size() != 2) {
    platform::WriteUsage("Usage: dunvale.exe <input_file> <output_folder>",
                         "Example: dunvale.exe mazes/text1.tex textures/text1/");
    return;
  }
  const std::string inputPath = platform::GetFullPath(args[0]);
  const std::string outputPath = platform::GetFullPath(args[1]);

  platform::WriteLine("Reading .tex file \"" + inputPath + "\" ...");
  const core::CMerlinTexturePack pack = core::TexFileReader().Read(inputPath);

  platform::WriteLine("Extracting " + std::to_string(pack.Textures.size()) + " textures to \"" +
                      outputPath + "\"...");
  core::TextureUtil::ExportTexturesToDirectory(pack, outputPath, true);

  platform::WriteLine();
  platform::WriteLine("Done");
  platform::WriteLine();
}

}  // namespace extractor
