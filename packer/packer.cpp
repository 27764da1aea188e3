/*
 * Packs a folder of textures into one TEX file. All inputs are checked and decoded first, then the
 * output path is compared with them, and only then are the textures loaded, a palette read or
 * generated, and the images encoded against it. The output folder and file are touched last, so an
 * error in any earlier step leaves the disk as it was.
 */
#include "packer/packer.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/palette_color_lookup.h"
#include "core/palette_file.h"
#include "core/tex_writer.h"
#include "core/texture_encoding.h"
#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "palette-generator/palette_util.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/file_identity.h"
#include "platform/files.h"

namespace packer {
namespace {

// Texture names arrive upper-cased from the file name, so this exact comparison also catches
// "dashboard_t.png", and the decal "Dashboard_D.png" as well.
void RemoveDashboardTextures(std::vector<core::Texture>& textures) {
  std::erase_if(textures, [](const core::Texture& texture) { return texture.Name == "DASHBOARD"; });
}

// Writing the pack over one of the files it is made from would destroy that file, and with
// it the next run's input: such an output is refused before anything is written.
void RefuseOutputThatIsAnInput(
    const std::string& outputFile,
    const std::vector<core::TextureUtil::CheckedTextureFile>& textureFiles,
    const std::optional<std::string>& paletteFile) {
  const auto output = platform::GetFileIdentity(outputFile);
  // Without this return, an output and an input that both lack an identity would compare equal,
  // and the run would be refused.
  if (!output) return;
  const auto refuseIfSame = [&](const std::string& what, const std::string& input) {
    if (output == platform::GetFileIdentity(input))
      throw platform::ArgumentException("The output file '" + outputFile +
                                        "' is the same file as the " + what + " '" + input +
                                        "', which this run reads.");
  };
  for (const auto& file : textureFiles) refuseIfSame("texture", file.Path);
  if (paletteFile) refuseIfSame("palette file", *paletteFile);
}

}  // namespace

void Main(const std::vector<std::string>& args) {
  platform::WriteBanner("kestrin v2.1.0");
  if (args.size() < 2) {
    platform::WriteUsage("Usage: kestrin.exe <input_folder> <output_file> [-p]",
                         "Example: kestrin.exe my-textures/ mazes/text1.tex");
    return;
  }
  const std::string inputFolder = platform::GetFullPath(args[0]);
  const std::string outputFile = platform::GetFullPath(args[1]);
  const auto outputFolder = platform::GetDirectoryName(outputFile);
  // The flag counts only as the third argument; with anything else there, the palette is
  // generated.
  const bool readPalette = args.size() >= 3 && args[2] == "-p";

  platform::WriteLine("Reading image files from directory \"" + inputFolder + "\" ...");
  std::vector<core::TextureUtil::CheckedTextureFile> textureFiles =
      core::TextureUtil::FindTextureFiles(inputFolder);
  // Has to come before LoadTextures, which takes over the list whose paths are compared here. The
  // palette file takes part only when this run reads it.
  RefuseOutputThatIsAnInput(
      outputFile, textureFiles,
      readPalette ? std::optional(core::TextureUtil::PaletteFilePath(inputFolder)) : std::nullopt);
  std::vector<core::Texture> textures = core::TextureUtil::LoadTextures(std::move(textureFiles));

  // The grey ramp is the base for a generated palette: with 200 generated colours, entries 0 to
  // 199 are replaced and 200 to 255 stay grey. A palette that is read replaces the ramp entirely.
  std::vector<platform::Color> palette = palette_generator::PaletteUtil::GenerateGreyscalePalette();
  if (readPalette) {
    platform::WriteLine("Reading palette ...");
    palette = core::TextureUtil::LoadPalette(inputFolder);
  } else {
    platform::WriteLine("Generating palette ...");
    palette_generator::PaletteUtil::MergePalettes(
        palette, palette_generator::PaletteUtil::GeneratePalette(textures));
  }

  platform::WriteLine("Processing textures ...");
  core::PaletteColorLookup lookup(palette);
  // Dashboard textures shape a generated palette but are never packed.
  RemoveDashboardTextures(textures);
  core::CMerlinTexturePack pack;
  pack.Textures = core::TextureUtil::CreateTextures(textures, lookup);
  // The palette is moved only now, after CreateTextures has finished with the lookup built from
  // it.
  pack.Palette.Colors = std::move(palette);

  // The path may have no parent folder, and the dereference below needs one.
  if (!outputFolder) throw platform::ArgumentNullException("path");
  platform::CreateDirectories(*outputFolder);

  platform::WriteLine("Writing .tex file \"" + outputFile + "\" ...");
  core::TexFileWriter().Write(outputFile, pack);

  platform::WriteLine();
  platform::WriteLine("Done");
  platform::WriteLine();
}

}  // namespace packer
