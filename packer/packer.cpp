/*
 * Packs a folder of textures in a fixed order: load and check, settle the palette, match the
 * textures to it, write. The lookup has to be built from the finished palette, because the same
 * colours are stored in the pack beside the encoded textures.
 */
#include "packer/packer.h"

#include <algorithm>
#include <iostream>

#include "core/palette_color_lookup.h"
#include "core/palette_file.h"
#include "core/tex_writer.h"
#include "core/texture_encoding.h"
#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "palette-generator/palette_util.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace packer {
namespace {

void PrintBanner() {
  std::cout << "\n Zarvo! kestrin v2.1.0 \n-----------------------\n\n";
}

void PrintUsage() {
  std::cout << "Invalid program arguments.\n\n"
               "Usage: kestrin.exe <input_folder> <output_file> [-p]\n\n"
               "Example: kestrin.exe my-textures/ mazes/text1.tex\n\n";
}

void RemoveDashboardTextures(std::vector<core::Texture>& textures) {
  // Loading upper-cases names, so this exact comparison also catches "Dashboard_T.png" and
  // "dashboard_D.png".
  std::erase_if(textures, [](const core::Texture& texture) { return texture.Name == "DASHBOARD"; });
}

}  // namespace

void Main(const std::vector<std::string>& args) {
  PrintBanner();
  if (args.size() < 2) {
    PrintUsage();
    return;
  }
  const std::string inputFolder = platform::GetFullPath(args[0]);
  const std::string outputFile = platform::GetFullPath(args[1]);
  const auto outputFolder = platform::GetDirectoryName(outputFile);
  // The flag counts only as the third argument; other extra arguments are ignored.
  const bool readPalette = args.size() >= 3 && args[2] == "-p";

  std::cout << "Reading image files from directory \"" << inputFolder << "\" ...\n";
  std::vector<core::Texture> textures =
      core::TextureUtil::LoadTextures(core::TextureUtil::FindTextureFiles(inputFolder));

  // The greys remain wherever a generated palette is shorter: with 200 generated colours, entries
  // 200 to 255 stay grey. A palette read from the folder replaces them all.
  std::vector<platform::Color> palette = palette_generator::PaletteUtil::GenerateGreyscalePalette();
  if (readPalette) {
    std::cout << "Reading palette ...\n";
    palette = core::TextureUtil::LoadPalette(inputFolder);
  } else {
    std::cout << "Generating palette ...\n";
    palette_generator::PaletteUtil::MergePalettes(palette, palette_generator::PaletteUtil::GeneratePalette(textures));
  }

  std::cout << "Processing textures ...\n";
  core::PaletteColorLookup lookup(palette);
  // Dashboard textures shape a generated palette but are never packed.
  RemoveDashboardTextures(textures);
  core::CMerlinTexturePack pack;
  pack.Textures = core::TextureUtil::CreateTextures(textures, lookup);
  // Moved only once the textures are encoded, since the local palette's contents can't be relied
  // on afterwards.
  pack.Palette.Colors = std::move(palette);

  // Without a parent folder the run ends here, before anything is written.
  if (!outputFolder) throw platform::ArgumentNullException("path");
  platform::CreateDirectories(*outputFolder);

  std::cout << "Writing .tex file \"" << outputFile << "\" ...\n";
  core::TexFileWriter().Write(outputFile, pack);

  std::cout << "\nDone\n\n";
}

}  // namespace packer
