// Feeds any bytes to dunvale's two steps: the TEX reader, then the export of what it read.
// Both may refuse an input with one of the programs' errors; anything else that escapes, a
// sanitizer report or a broken promise below is a finding.
//
// Two promises are checked beyond "no crash": a pack that the reader returns and the writer
// accepts reads back from the written file unchanged, and the export leaves nothing in its
// folder but palette.act and texture PNGs.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "core/model.h"
#include "core/tex_reader.h"
#include "core/tex_writer.h"
#include "core/texture_export.h"
#include "platform/errors.h"
#include "test-support/scratch_folder.h"

namespace {

using core::CMerlinImage;
using core::CMerlinTexture;
using core::CMerlinTexturePack;

// A few columns of 65535 rows make a large image from a small input. Rebuilding it is
// quick; encoding it is merely slow, so such images are rebuilt but not saved, which keeps
// every input within the fuzzer's time limit.
constexpr std::int64_t kMaxSavedPixels = std::int64_t{1} << 20;

bool SameImage(const CMerlinImage& a, const CMerlinImage& b) {
  if (a.Width != b.Width || a.Height != b.Height || a.Pixels != b.Pixels ||
      a.Spans.size() != b.Spans.size())
    return false;
  for (std::size_t x = 0; x < a.Spans.size(); ++x) {
    if (!std::equal(
            a.Spans[x].begin(), a.Spans[x].end(), b.Spans[x].begin(), b.Spans[x].end(),
            [](const auto& s, const auto& t) { return s.Start == t.Start && s.End == t.End; }))
      return false;
  }
  return true;
}

bool SamePack(const CMerlinTexturePack& a, const CMerlinTexturePack& b) {
  return a.Palette.Colors == b.Palette.Colors &&
         std::equal(a.Textures.begin(), a.Textures.end(), b.Textures.begin(), b.Textures.end(),
                    [](const CMerlinTexture& s, const CMerlinTexture& t) {
                      return s.Name == t.Name && s.IsDecal == t.IsDecal &&
                             std::equal(s.Images.begin(), s.Images.end(), t.Images.begin(),
                                        t.Images.end(), SameImage);
                    });
}

void ExpectSameAfterWritingAndReading(const CMerlinTexturePack& pack, const std::string& path) {
  try {
    core::TexFileWriter().Write(path, pack);
  } catch (const platform::ArgumentException&) {
    return;  // beyond what the format can hold (a width of 0, for one): nothing was written
  }
  if (!SamePack(core::TexFileReader().Read(path), pack)) std::abort();
}

bool IsSavedQuickly(const CMerlinTexture& texture) {
  const CMerlinImage& image = texture.Images[0];
  return std::int64_t{image.Width} * image.Height <= kMaxSavedPixels;
}

void Export(CMerlinTexturePack pack, const std::string& folder) {
  for (const CMerlinTexture& texture : pack.Textures) {
    if (texture.Images.empty() || IsSavedQuickly(texture)) continue;
    try {
      core::TextureUtil::CreateBitmap(texture.Images[0], pack.Palette);
    } catch (const platform::Exception&) {
    }
  }
  std::erase_if(pack.Textures,
                [](const CMerlinTexture& t) { return !t.Images.empty() && !IsSavedQuickly(t); });
  try {
    core::TextureUtil::ExportTexturesToDirectory(pack, folder, true);
  } catch (const platform::Exception&) {
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    const bool expected =
        entry.is_regular_file() &&
        (name == "palette.act" || name.ends_with("_T.png") || name.ends_with("_D.png"));
    if (!expected) std::abort();  // a stray temporary file or anything else
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The reader and the export work on files by path: one scratch folder for the process,
  // made on first use and removed at exit.
  static const test_support::ScratchFolder scratch;
  const std::string input = scratch.Write("input.tex", std::span(data, size));
  CMerlinTexturePack pack;
  try {
    pack = core::TexFileReader().Read(input);
  } catch (const platform::Exception&) {
    return 0;
  }
  ExpectSameAfterWritingAndReading(pack, scratch / "written.tex");
  scratch.Remove("out");
  Export(std::move(pack), scratch / "out");
  return 0;
}
