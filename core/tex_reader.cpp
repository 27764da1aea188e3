#include "core/tex_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "core/tex_format.h"
#include "platform/errors.h"
#include "platform/files.h"

namespace core {
namespace {

// Byte runs are read in pieces of this size.
constexpr std::size_t kRunChunk = 64 * 1024;

// The fields of a TEX file in file order, each read as its width says.
class TexInput {
 public:
  explicit TexInput(const std::string& path) : file_(path) {}

  std::uint8_t U8(const char* field) {
    std::uint8_t byte;
    Fixed(&byte, 1, field);
    return byte;
  }
  std::uint16_t U16(const char* field) {
    std::uint8_t b[2];
    Fixed(b, sizeof b, field);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
  }
  std::int32_t I32(const char* field) {
    std::uint8_t b[4];
    Fixed(b, sizeof b, field);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                     (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
  }

  // Exactly count bytes, or EndOfStreamException naming the field.
  void Fixed(std::uint8_t* into, std::size_t count, const char* field) {
    const std::uint64_t start = offset_;
    const std::size_t got = file_.Read(into, count);
    offset_ += got;
    if (got < count)
      throw platform::EndOfStreamException("The TEX file '" + file_.Path() + "' ends inside the " +
                                           field + " at offset " + std::to_string(start) + ".");
  }

  // Up to count bytes: fewer when the file ends first.
  std::vector<std::uint8_t> Run(std::uint64_t count) {
    std::vector<std::uint8_t> bytes;
    // Exact room for a run that the file holds, and never more than the file has left, so that
    // a stated length costs no more memory than the bytes that arrive.
    bytes.reserve(static_cast<std::size_t>(AtMostLeft(count, 1)));
    while (count > 0) {
      const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, kRunChunk));
      const std::size_t before = bytes.size();
      bytes.resize(before + chunk);
      const std::size_t got = file_.Read(bytes.data() + before, chunk);
      bytes.resize(before + got);
      offset_ += got;
      count -= got;
      if (got < chunk) break;
    }
    return bytes;
  }

  // Steps over up to count bytes without keeping them.
  void SkipRun(std::uint64_t count) {
    std::array<std::uint8_t, 4096> scratch;
    while (count > 0) {
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, scratch.size()));
      const std::size_t got = file_.Read(scratch.data(), chunk);
      offset_ += got;
      count -= got;
      if (got < chunk) break;
    }
  }

  std::uint64_t Offset() const { return offset_; }
  // count, or fewer: as many items of itemSize bytes as the rest of the file can hold.
  std::uint64_t AtMostLeft(std::uint64_t count, std::uint64_t itemSize) const {
    const std::uint64_t left = file_.Size() > offset_ ? file_.Size() - offset_ : 0;
    return std::min(count, left / itemSize);
  }
  const std::string& Path() const { return file_.Path(); }

 private:
  platform::FileReader file_;
  std::uint64_t offset_ = 0;
};

// Names are single-byte ASCII: bytes beyond 127 come back as "?", everything else as it is.
std::string DecodeAscii(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) text += byte < 0x80 ? static_cast<char>(byte) : '?';
  return text;
}

CMerlinPalette ReadPalette(TexInput& in) {
  std::array<std::uint8_t, CMerlinPalette::EntryCount * 4> entries;
  in.Fixed(entries.data(), entries.size(), "palette");
  CMerlinPalette palette;
  palette.Colors.reserve(CMerlinPalette::EntryCount);
  for (std::size_t i = 0; i < CMerlinPalette::EntryCount;
       ++i)  // the fourth byte of an entry is not used
    palette.Colors.push_back(
        platform::MakeArgb(255, entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]));
  return palette;
}

void SkipClassHeader(TexInput& in) {
  in.U16("new-class tag");
  in.U16("class schema");
  in.SkipRun(in.U16("class name length"));
}

// Rows are stored in the rows of level 0; dividing by 2^level gives the level's own rows.
std::int32_t LevelRow(std::uint16_t storedRow, std::size_t level) {
  return level < 16 ? storedRow >> level : 0;
}

CMerlinImage ReadImage(TexInput& in, std::size_t level) {
  CMerlinImage image;
  image.Width = in.U16("image width");
  in.U16("image width minus one");
  image.Height = in.U16("image height");
  in.U16("image height minus one");
  in.U16("image height exponent");

  const std::uint64_t countOffset = in.Offset();
  const std::int32_t indexCount = in.I32("index count");
  if (indexCount < 0)
    throw platform::ArgumentException(
        "The TEX file '" + in.Path() + "' states a negative index count (" +
        std::to_string(indexCount) + ") at offset " + std::to_string(countOffset) + ".");
  image.Pixels = in.Run(static_cast<std::uint64_t>(indexCount));
  in.I32("span total");

  // Every column takes at least its 2-byte span count, every span 4 bytes.
  image.Spans.reserve(static_cast<std::size_t>(in.AtMostLeft(image.Width, 2)));
  for (int x = 0; x < image.Width; ++x) {
    auto& column = image.Spans.emplace_back();
    const std::uint16_t spanCount = in.U16("column span count");
    column.reserve(static_cast<std::size_t>(in.AtMostLeft(spanCount, 4)));
    for (int s = 0; s < spanCount; ++s) {
      const std::uint16_t start = in.U16("span start");
      const std::uint16_t end = in.U16("span end");
      column.push_back({LevelRow(start, level), LevelRow(end, level)});
    }
  }
  in.U16("image end marker");
  return image;
}

CMerlinTexture ReadTexture(TexInput& in) {
  CMerlinTexture texture;
  texture.Name = DecodeAscii(in.Run(in.U8("name length")));
  in.U16("reserved field");
  texture.IsDecal = in.U16("decal flag") == 1;
  const std::uint16_t imageCount = in.U16("image count");
  for (std::size_t level = 0; level < imageCount; ++level)
    texture.Images.push_back(ReadImage(in, level));
  return texture;
}

}  // namespace

CMerlinTexturePack TexFileReader::Read(const std::string& path) {
  TexInput in(path);
  CMerlinTexturePack pack;
  pack.Palette = ReadPalette(in);
  const std::uint16_t textureCount = in.U16("texture count");
  SkipClassHeader(in);
  // The count alone says how many records there are; the record tags are read and dropped.
  for (std::size_t i = 0; i < textureCount; ++i) {
    try {
      pack.Textures.push_back(ReadTexture(in));
      in.U16("record tag");
    } catch (platform::Exception& error) {
      error.AddDetail("While reading texture record " + std::to_string(i) + " of " +
                      std::to_string(textureCount) + ".");
      throw;
    }
  }
  return pack;
}

}  // namespace core
