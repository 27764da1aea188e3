/*
 * Builds the benchmarks' inputs as a chain of cached members, where asking for a late one pulls in
 * those it depends on. Texture files lead to textures, a square image and its pixels, then to
 * quantizer states, a merged palette, a pack, a TEX file and the bitmaps rebuilt from it. An empty
 * container or null pointer marks a result that is not made yet. The two later quantizer states
 * begin as copies of their predecessor, so the earlier state stays as benchmarks need it. The
 * generated textures and scratch files share one temporary root.
 */
#include "bench/stage_fixture.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/tex_reader.h"
#include "core/tex_writer.h"
#include "core/texture_encoding.h"
#include "core/texture_export.h"
#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "palette-generator/palette_util.h"
#include "palette-generator/square_image.h"
#include "platform/files.h"
#include "quantizer/bitmap_utilities.h"
#include "quantizer/gilbert_curve.h"

namespace bench {
namespace {

constexpr int kPaletteSize = 256;

std::string MakeTemporaryFolder() {
  // mkdtemp replaces the six X characters in place, so it needs this writable string, which
  // afterwards holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary folder");
  return pattern;
}

void GenerateFolder(const std::string& folder, double megapixels) {
  // The generator's normal output is dropped, while its error output still reaches the terminal.
  const std::string command = std::string("'") + MAKE_TEXTURE_FOLDER_PATH + "' '" + folder +
                              "' --megapixels " + std::to_string(megapixels) + " >/dev/null";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("make_texture_folder failed: " + command);
}

}  // namespace

StageFixture& StageFixture::Get(double megapixels) {
  // The static is constructed once, so only the first call's megapixels counts; later calls get
  // the same folder whatever they pass.
  static StageFixture fixture(MakeTemporaryFolder(), megapixels);
  return fixture;
}

StageFixture::StageFixture(const std::string& root, double megapixels)
    : root_(root), folder_(platform::Combine(root, "textures")) {
  std::fprintf(stderr, "Generating a folder of %g million pixels in %s ...\n", megapixels,
               root_.c_str());
  GenerateFolder(folder_, megapixels);
}

StageFixture::~StageFixture() {
  std::error_code ignored;
  // The error_code overload reports a failed removal through its argument instead of throwing
  // filesystem_error out of the destructor.
  std::filesystem::remove_all(root_, ignored);
}

std::string StageFixture::ScratchPath(const std::string& name) const {
  return platform::Combine(root_, name);
}

const std::vector<std::string>& StageFixture::TexturePaths() {
  if (texturePaths_.empty())
    for (const auto& file : core::TextureUtil::FindTextureFiles(folder_))
      texturePaths_.push_back(file.Path);
  return texturePaths_;
}

const std::vector<std::vector<std::uint8_t>>& StageFixture::TextureFileBytes() {
  if (textureFileBytes_.empty())
    for (const std::string& path : TexturePaths())
      textureFileBytes_.push_back(platform::ReadAllBytes(path));
  return textureFileBytes_;
}

const std::vector<core::Texture>& StageFixture::Textures() {
  // Loading needs the full file records with their converted bitmaps, not just the paths, so the
  // folder is searched again here.
  if (textures_.empty())
    textures_ = core::TextureUtil::LoadTextures(core::TextureUtil::FindTextureFiles(folder_));
  return textures_;
}

// The pointers are borrowed from textures_ and stay valid as long as the fixture keeps those
// textures.
std::vector<const platform::Bitmap*> StageFixture::Bitmaps() {
  std::vector<const platform::Bitmap*> bitmaps;
  for (const core::Texture& texture : Textures()) bitmaps.push_back(texture.Bitmap.get());
  return bitmaps;
}

std::int64_t StageFixture::PixelCount() {
  std::int64_t count = 0;
  // Width is widened to 64 bits before the multiplication, so neither the product nor the sum is
  // limited to the range of int.
  for (const platform::Bitmap* bitmap : Bitmaps())
    count += std::int64_t{bitmap->Width()} * bitmap->Height();
  return count;
}

const platform::Bitmap& StageFixture::SquareImage() {
  if (!squareImage_) squareImage_ = palette_generator::BuildSquareImage(Bitmaps());
  return *squareImage_;
}

const std::vector<std::uint32_t>& StageFixture::SquarePixels() {
  // Called for its side effect: it fills squarePixels_ along with the first quantizer state.
  BeforeClustering();
  return squarePixels_;
}

// The set-up that QuantizeImage does for an 8-bit result of 256 colours.
const QuantizerState& StageFixture::BeforeClustering() {
  if (beforeClustering_) return *beforeClustering_;
  const platform::Bitmap& square = SquareImage();
  auto state = std::make_unique<QuantizerState>();
  quantizer::PnnQuantizer& q = state->quantizer;
  // One element per pixel of the square image, sized before the grab writes into it.
  squarePixels_.resize(static_cast<std::size_t>(square.Width()) *
                       static_cast<std::size_t>(square.Height()));
  int semiTransparentCount = 0;
  quantizer::BitmapUtilities::GrabPixels(square, squarePixels_, semiTransparentCount,
                                         q.TransparentColor, q.TransparentPixelIndex,
                                         q.AlphaThreshold, kPaletteSize);
  if (semiTransparentCount > 0)
    throw std::runtime_error(
        "the benchmark folder has semi-transparent pixels; the mapping benchmarks assume none");
  // The check above has ruled semi-transparent pixels out, so the flag is fixed rather than
  // derived.
  q.HasSemiTransparency = false;
  const auto& luma = quantizer::PnnQuantizer::YuvCoefficients[0];
  q.RedWeight = luma[0];
  q.GreenWeight = luma[1];
  q.BlueWeight = luma[2];
  q.DitherEnabled = false;
  state->palette = platform::Bitmap(1, 1, platform::PixelFormat8bppIndexed).Palette();
  // Stored only once complete, so an exception above leaves the pointer null and the next call
  // starts over.
  beforeClustering_ = std::move(state);
  return *beforeClustering_;
}

const QuantizerState& StageFixture::AfterClustering() {
  if (afterClustering_) return *afterClustering_;
  // Works on a copy, because the clustering benchmark starts each iteration from the state before
  // clustering.
  auto state = std::make_unique<QuantizerState>(BeforeClustering());
  int count = kPaletteSize;
  state->quantizer.Pnnquan(SquarePixels(), state->palette, count);
  afterClustering_ = std::move(state);
  return *afterClustering_;
}

const QuantizerState& StageFixture::AfterGilbertCurve() {
  if (afterGilbertCurve_) return *afterGilbertCurve_;
  // The mapping fills the colour-matching caches of this copy; those in the clustered state stay
  // empty, as the Gilbert-curve benchmark expects.
  auto state = std::make_unique<QuantizerState>(AfterClustering());
  const platform::Bitmap& square = SquareImage();
  state->indices = quantizer::GilbertCurve::Dither(square.Width(), square.Height(), SquarePixels(),
                                                   state->palette, state->quantizer,
                                                   state->quantizer.Proportion);
  afterGilbertCurve_ = std::move(state);
  return *afterGilbertCurve_;
}

const std::vector<platform::Color>& StageFixture::PackPalette() {
  if (packPalette_.empty()) {
    // The greyscale base has to be in place first, since the clustered colours are merged into it.
    packPalette_ = palette_generator::PaletteUtil::GenerateGreyscalePalette();
    palette_generator::PaletteUtil::MergePalettes(packPalette_, AfterClustering().palette);
  }
  return packPalette_;
}

const core::CMerlinTexturePack& StageFixture::Pack() {
  if (pack_) return *pack_;
  // The lookup and the stored palette come from the same colours, so the indices in the textures
  // match the palette saved with them.
  core::PaletteColorLookup lookup(PackPalette());
  auto pack = std::make_unique<core::CMerlinTexturePack>();
  pack->Textures = core::TextureUtil::CreateTextures(Textures(), lookup);
  pack->Palette.Colors = PackPalette();
  pack_ = std::move(pack);
  return *pack_;
}

const std::string& StageFixture::TexPath() {
  if (texPath_.empty()) {
    const std::string path = ScratchPath("pack.tex");
    core::TexFileWriter().Write(path, Pack());
    // Set after the write succeeds, so a failed write is not remembered as a finished file.
    texPath_ = path;
  }
  return texPath_;
}

const std::vector<std::unique_ptr<platform::Bitmap>>& StageFixture::RebuiltBitmaps() {
  if (rebuiltBitmaps_.empty()) {
    // The pack is needed only while rebuilding; the bitmaps are what the fixture keeps.
    const core::CMerlinTexturePack pack = core::TexFileReader().Read(TexPath());
    for (const core::CMerlinTexture& texture : pack.Textures)
      rebuiltBitmaps_.push_back(
          core::TextureUtil::CreateBitmap(texture.Images.at(0), pack.Palette));
  }
  return rebuiltBitmaps_;
}

}  // namespace bench
