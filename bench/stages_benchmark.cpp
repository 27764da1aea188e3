// One benchmark per stage of kestrin and dunvale, in the order a run goes through them, each on
// the output of the stages before it (bench/stage_fixture.h). Rates are pixels per second of
// the stage's own input. The folder's size is set with --megapixels=N (default 4).
//
//   stages_benchmark [--megapixels=N] [Google Benchmark flags, e.g. --benchmark_filter=Gilbert]
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/stage_fixture.h"
#include "core/palette_color_lookup.h"
#include "core/tex_reader.h"
#include "core/tex_writer.h"
#include "core/texture_encoding.h"
#include "core/texture_export.h"
#include "core/texture_loading.h"
#include "core/texture_selection.h"
#include "palette-generator/square_image.h"
#include "platform/codecs.h"
#include "quantizer/bitmap_utilities.h"
#include "quantizer/blue_noise.h"
#include "quantizer/gilbert_curve.h"

namespace {

double megapixels = 4;

bench::StageFixture& Fixture() { return bench::StageFixture::Get(megapixels); }

std::int64_t PixelsOf(const platform::Bitmap& bitmap) {
  return std::int64_t{bitmap.Width()} * bitmap.Height();
}

void SetPixelRate(benchmark::State& state, std::int64_t pixelsPerIteration) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * pixelsPerIteration);
}

// Colours the pass added to the matching caches: each one a search of the whole palette (the
// full search) or a two-candidate scan.
void SetCacheCounters(benchmark::State& state, const quantizer::PnnQuantizer& before,
                      const quantizer::PnnQuantizer& after) {
  state.counters["full_searches"] =
      static_cast<double>(after.Cache.NearestCount() - before.Cache.NearestCount());
  state.counters["two_candidate_scans"] =
      static_cast<double>(after.Cache.RecordCount() - before.Cache.RecordCount());
}

void PngDecode(benchmark::State& state) {
  const auto& files = Fixture().TextureFileBytes();
  for (auto _ : state)
    for (const auto& bytes : files) benchmark::DoNotOptimize(platform::DecodeImage(bytes));
  SetPixelRate(state, Fixture().PixelCount());
}

// Lists the folder, then decodes, checks and converts every texture file; loading then only
// takes the converted bitmaps.
void FindTextureFiles(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(core::TextureUtil::FindTextureFiles(Fixture().Folder()));
  SetPixelRate(state, Fixture().PixelCount());
}

void SquareImageBuild(benchmark::State& state) {
  const auto bitmaps = Fixture().Bitmaps();
  for (auto _ : state) benchmark::DoNotOptimize(palette_generator::BuildSquareImage(bitmaps));
  SetPixelRate(state, Fixture().PixelCount());
}

void GrabPixels(benchmark::State& state) {
  const platform::Bitmap& square = Fixture().SquareImage();
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(PixelsOf(square)));
  for (auto _ : state) {
    quantizer::PnnQuantizer q;
    int semiTransparentCount = 0;
    quantizer::BitmapUtilities::GrabPixels(square, pixels, semiTransparentCount, q.TransparentColor,
                                           q.TransparentPixelIndex, q.AlphaThreshold, 256);
    benchmark::DoNotOptimize(pixels.data());
  }
  SetPixelRate(state, PixelsOf(square));
}

// Binning of all pixels, then the merges down to 256 colours.
void Clustering(benchmark::State& state) {
  const bench::QuantizerState& before = Fixture().BeforeClustering();
  const auto& pixels = Fixture().SquarePixels();
  for (auto _ : state) {
    state.PauseTiming();
    bench::QuantizerState run = before;
    state.ResumeTiming();
    int count = 256;
    run.quantizer.Pnnquan(pixels, run.palette, count);
    benchmark::DoNotOptimize(run.palette.data());
  }
  SetPixelRate(state, static_cast<std::int64_t>(pixels.size()));
  // Proportion is the requested colours per occupied bin.
  state.counters["bins"] = std::round(256 / Fixture().AfterClustering().quantizer.Proportion);
}

// The error-diffusion walk, starting with empty colour-matching caches as in a real run.
void GilbertCurvePass(benchmark::State& state) {
  const bench::QuantizerState& clustered = Fixture().AfterClustering();
  const platform::Bitmap& square = Fixture().SquareImage();
  const auto& pixels = Fixture().SquarePixels();
  for (auto _ : state) {
    state.PauseTiming();
    bench::QuantizerState run = clustered;
    state.ResumeTiming();
    benchmark::DoNotOptimize(quantizer::GilbertCurve::Dither(square.Width(), square.Height(),
                                                             pixels, run.palette, run.quantizer,
                                                             run.quantizer.Proportion));
  }
  SetPixelRate(state, static_cast<std::int64_t>(pixels.size()));
  SetCacheCounters(state, clustered.quantizer, Fixture().AfterGilbertCurve().quantizer);
}

// The second look-up of every pixel, with the caches as the Gilbert-curve pass left them.
void BlueNoisePass(benchmark::State& state) {
  const bench::QuantizerState& mapped = Fixture().AfterGilbertCurve();
  const platform::Bitmap& square = Fixture().SquareImage();
  const auto& pixels = Fixture().SquarePixels();
  for (auto _ : state) {
    state.PauseTiming();
    bench::QuantizerState run = mapped;
    state.ResumeTiming();
    quantizer::BlueNoise::Dither(square.Width(), square.Height(), pixels, run.palette,
                                 run.quantizer, run.indices, 1.0f);
    benchmark::DoNotOptimize(run.indices.data());
    state.PauseTiming();
    SetCacheCounters(state, mapped.quantizer, run.quantizer);
    state.ResumeTiming();
  }
  SetPixelRate(state, static_cast<std::int64_t>(pixels.size()));
}

// Mipmap chains, nearest-colour lookup (from an empty cache) and column spans of every texture.
void MipmapsAndEncoding(benchmark::State& state) {
  const auto& palette = Fixture().PackPalette();
  const auto& textures = Fixture().Textures();
  for (auto _ : state) {
    core::PaletteColorLookup lookup(palette);
    benchmark::DoNotOptimize(core::TextureUtil::CreateTextures(textures, lookup));
  }
  SetPixelRate(state, Fixture().PixelCount());
}

void TexWrite(benchmark::State& state) {
  const core::CMerlinTexturePack& pack = Fixture().Pack();
  const std::string path = Fixture().ScratchPath("written.tex");
  for (auto _ : state) core::TexFileWriter().Write(path, pack);
  SetPixelRate(state, Fixture().PixelCount());
}

void TexRead(benchmark::State& state) {
  const std::string& path = Fixture().TexPath();
  for (auto _ : state) benchmark::DoNotOptimize(core::TexFileReader().Read(path));
  SetPixelRate(state, Fixture().PixelCount());
}

void BitmapRebuild(benchmark::State& state) {
  const core::CMerlinTexturePack pack = core::TexFileReader().Read(Fixture().TexPath());
  for (auto _ : state)
    for (const core::CMerlinTexture& texture : pack.Textures)
      benchmark::DoNotOptimize(core::TextureUtil::CreateBitmap(texture.Images.at(0), pack.Palette));
  SetPixelRate(state, Fixture().PixelCount());
}

void PngEncode(benchmark::State& state) {
  const auto& bitmaps = Fixture().RebuiltBitmaps();
  const std::string path = Fixture().ScratchPath("encoded.png");
  for (auto _ : state)
    for (const auto& bitmap : bitmaps) platform::SavePng(*bitmap, path);
  SetPixelRate(state, Fixture().PixelCount());
}

}  // namespace

BENCHMARK(PngDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(FindTextureFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(SquareImageBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(GrabPixels)->Unit(benchmark::kMillisecond);
BENCHMARK(Clustering)->Unit(benchmark::kMillisecond);
BENCHMARK(GilbertCurvePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BlueNoisePass)->Unit(benchmark::kMillisecond);
BENCHMARK(MipmapsAndEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK(TexWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(TexRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BitmapRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(PngEncode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  // Takes --megapixels=N out of the arguments before Google Benchmark reads them.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--megapixels=", 13) == 0)
      megapixels = std::atof(argv[i] + 13);
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  if (!(megapixels > 0)) {
    std::fputs("--megapixels needs a number above 0\n", stderr);
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
