// What the stage benchmarks start from: one generated texture folder and the result of every
// stage of kestrin and dunvale on it. Each result is worked out the first time a benchmark asks
// for it, by the stages before it, so every benchmark times its own stage on the input that
// stage gets in a real run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model.h"
#include "core/texture.h"
#include "platform/imaging.h"
#include "quantizer/pnn_quantizer.h"

namespace bench {

// The quantizer's working data at one point of a quantization.
struct QuantizerState {
  quantizer::PnnQuantizer quantizer;
  std::vector<platform::Color> palette;
  // Palette indices after the mapping passes; empty before them.
  std::vector<std::uint16_t> indices;
};

class StageFixture {
 public:
  // The fixture of the process, made on first use: a folder of about `megapixels` million pixels
  // in a temporary folder that is removed when the process ends.
  static StageFixture& Get(double megapixels);

  ~StageFixture();
  StageFixture(const StageFixture&) = delete;
  StageFixture& operator=(const StageFixture&) = delete;

  const std::string& Folder() const { return folder_; }
  // A path in the fixture's scratch folder, for the files that benchmarks write.
  std::string ScratchPath(const std::string& name) const;

  const std::vector<std::string>& TexturePaths();
  const std::vector<std::vector<std::uint8_t>>& TextureFileBytes();
  const std::vector<core::Texture>& Textures();
  std::vector<const platform::Bitmap*> Bitmaps();
  std::int64_t PixelCount();
  const platform::Bitmap& SquareImage();
  // Pixels of the square image as the quantizer grabs them.
  const std::vector<std::uint32_t>& SquarePixels();
  // Before clustering: the grabbed image's flags and weights set, the working palette.
  const QuantizerState& BeforeClustering();
  const QuantizerState& AfterClustering();
  const QuantizerState& AfterGilbertCurve();
  // The clustered colours over the greyscale base.
  const std::vector<platform::Color>& PackPalette();
  const core::CMerlinTexturePack& Pack();
  // The pack written as a TEX file once.
  const std::string& TexPath();
  // Level 0 of every texture of the pack read back, rebuilt as 32-bit bitmaps.
  const std::vector<std::unique_ptr<platform::Bitmap>>& RebuiltBitmaps();

 private:
  StageFixture(const std::string& root, double megapixels);

  std::string root_;
  std::string folder_;
  std::vector<std::string> texturePaths_;
  std::vector<std::vector<std::uint8_t>> textureFileBytes_;
  std::vector<core::Texture> textures_;
  std::unique_ptr<platform::Bitmap> squareImage_;
  std::vector<std::uint32_t> squarePixels_;
  std::unique_ptr<QuantizerState> beforeClustering_;
  std::unique_ptr<QuantizerState> afterClustering_;
  std::unique_ptr<QuantizerState> afterGilbertCurve_;
  std::vector<platform::Color> packPalette_;
  std::unique_ptr<core::CMerlinTexturePack> pack_;
  std::string texPath_;
  std::vector<std::unique_ptr<platform::Bitmap>> rebuiltBitmaps_;
};

}  // namespace bench
