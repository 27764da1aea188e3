/*
 * Turns a texture pack into the little-endian byte layout that TexFileReader reads back. Work runs
 * in two passes over the same pack: CheckPack walks every texture, level and span and throws on
 * the first value its field cannot hold, then the Write functions emit the fields in file order
 * through one TexOutput. The second pass narrows sizes and rows with plain casts and tests nothing
 * itself, so it depends on the first having succeeded. A new or widened field therefore needs its
 * limit added to the checks as well.
 */
#include "core/tex_writer.h"

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/printable_name.h"
#include "core/tex_format.h"
#include "platform/errors.h"
#include "platform/replacing_file_writer.h"

namespace core {
namespace {

using TexFormat::MaxI32;
using TexFormat::MaxU16;

// The name as the format stores it: one byte per character (code point) of the UTF-8 text,
// "?" for every character beyond ASCII. A byte that starts no well-formed sequence counts as
// one character of its own.
std::string EncodeName(std::string_view name) {
  // Continuation bytes of UTF-8 have the form 10xxxxxx.
  auto isTrail = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::string encoded;
  std::size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<unsigned char>(name[i++]);
    if (lead < 0x80) {
      encoded += static_cast<char>(lead);
      continue;
    }
    // The lead byte tells how many continuation bytes may follow. 0 covers stray continuation
    // bytes and leads that UTF-8 does not allow, such as 0xC0 or 0xF5, which become one "?" each.
    const int trailCount = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                           : (lead >= 0xE0 && lead <= 0xEF) ? 2
                           : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                            : 0;
    // Stops at the first byte that is no continuation, so a cut sequence swallows nothing after
    // it: E2 82 41 gives "?A", while the complete E2 82 AC gives a single "?".
    for (int t = 0;
         t < trailCount && i < name.size() && isTrail(static_cast<unsigned char>(name[i])); ++t)
      ++i;
    encoded += '?';
  }
  return encoded;
}

// Says which texture (and level) a refusal concerns; built only when one is raised.
struct Place {
  // Refers to the caller's texture, so a Place must not outlive the pack being checked.
  const CMerlinTexture& texture;
  std::size_t position;
  std::size_t level = 0;
  bool hasLevel = false;

  std::string Text() const {
    std::string text =
        "texture " + std::to_string(position) + " (" + PrintableName(texture.Name) + ")";
    if (hasLevel) text += ", level " + std::to_string(level);
    return text;
  }
};

// The problem text continues the sentence after the place, so it starts with a verb such as "has"
// or "holds".
[[noreturn]] void Refuse(const Place& place, const std::string& problem) {
  throw platform::ArgumentException("The pack does not fit the TEX format: " + place.Text() + " " +
                                    problem);
}

bool FitsU16(std::int64_t value) { return value >= 0 && value <= MaxU16; }

// A row as stored: the level's row scaled to the rows of level 0.
bool ScaledRowFitsU16(std::int32_t row, std::size_t level) {
  // Row 0 stays 0 at every level, so it fits however deep the level is; negative rows never fit.
  if (row <= 0) return row == 0;
  // From level 16 on even row 1 would scale to 65536. The shift is done in 64 bits so that a large
  // row cannot overflow before it is compared: row 300 at level 8 becomes 76800 and is refused.
  return level < 16 && FitsU16(std::int64_t{row} << level);
}

void CheckImage(const CMerlinImage& image, const Place& place) {
  if (image.Width < 1 || image.Width > MaxU16)
    Refuse(place,
           "has width " + std::to_string(image.Width) + "; widths of 1 to 65535 can be stored.");
  if (image.Height < 1 || image.Height > MaxU16)
    Refuse(place,
           "has height " + std::to_string(image.Height) + "; heights of 1 to 65535 can be stored.");
  if (image.Pixels.size() > static_cast<std::uint64_t>(MaxI32))
    Refuse(place, "has " + std::to_string(image.Pixels.size()) +
                      " index bytes; at most 2147483647 can be stored.");
  // The file states no separate column count: a reader takes as many span lists as the width says,
  // so a differing number would shift every later field.
  if (image.Spans.size() != static_cast<std::size_t>(image.Width))
    Refuse(place, "holds " + std::to_string(image.Spans.size()) + " span lists for its " +
                      std::to_string(image.Width) + " columns.");
  std::int64_t spanTotal = 0;
  for (std::size_t x = 0; x < image.Spans.size(); ++x) {
    const auto& column = image.Spans[x];
    if (column.size() > static_cast<std::size_t>(MaxU16))
      Refuse(place, "has " + std::to_string(column.size()) + " spans in column " +
                        std::to_string(x) + "; at most 65535 can be stored.");
    spanTotal += static_cast<std::int64_t>(column.size());
    for (const CMerlinPixelSpan& span : column) {
      for (const std::int32_t row : {span.Start, span.End}) {
        if (!ScaledRowFitsU16(row, place.level))
          Refuse(place, "has a span in column " + std::to_string(x) + " at row " +
                            std::to_string(row) +
                            "; a row is stored as row x 2^level, which must lie from 0 to 65535.");
      }
    }
  }
  // The per-column limit does not cover this: 65535 columns of 65535 spans make 4294836225, which
  // is why the sum is kept in 64 bits.
  if (spanTotal > MaxI32)
    Refuse(place, "has " + std::to_string(spanTotal) + " spans; at most 2147483647 can be stored.");
}

// Checks the whole pack against the limits of the format, so that nothing is written for a
// pack whose values the fields cannot hold (their low bits would make a corrupt file).
void CheckPack(const CMerlinTexturePack& pack) {
  // Colours past the 256th are accepted here and left out by WritePalette.
  if (pack.Palette.Colors.size() < CMerlinPalette::EntryCount)
    throw platform::IndexOutOfRangeException("The palette has " +
                                             std::to_string(pack.Palette.Colors.size()) +
                                             " colours; a TEX file stores 256.");
  if (pack.Textures.size() > static_cast<std::size_t>(MaxU16))
    throw platform::ArgumentException("The pack does not fit the TEX format: it has " +
                                      std::to_string(pack.Textures.size()) +
                                      " textures; at most 65535 can be stored.");
  for (std::size_t position = 0; position < pack.Textures.size(); ++position) {
    const CMerlinTexture& texture = pack.Textures[position];
    Place place{texture, position};
    // Measured after encoding, since the length byte counts stored characters: 200 two-byte
    // characters are 400 bytes in memory but 200 in the file.
    const std::size_t nameLength = EncodeName(texture.Name).size();
    if (nameLength > static_cast<std::size_t>(TexFormat::MaxNameLength))
      Refuse(place, "has a name of " + std::to_string(nameLength) +
                        " characters; at most 255 can be stored.");
    if (texture.Images.size() > static_cast<std::size_t>(MaxU16))
      Refuse(place, "has " + std::to_string(texture.Images.size()) +
                        " images; at most 65535 can be stored.");
    place.hasLevel = true;
    // The place's own level is the loop counter, so a refusal names the level at hand and the row
    // check scales by it.
    for (place.level = 0; place.level < texture.Images.size(); ++place.level)
      CheckImage(texture.Images[place.level], place);
  }
}

// Little-endian fields on top of the safe-replace writer and its 4096-byte buffer.
class TexOutput {
 public:
  explicit TexOutput(const std::string& path) : file_(path) {}

  void U8(std::uint8_t value) { file_.Write(&value, 1); }
  void U16(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    file_.Write(bytes, sizeof bytes);
  }
  void I32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
        static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    file_.Write(bytes, sizeof bytes);
  }
  void Bytes(std::span<const std::uint8_t> bytes) { file_.Write(bytes); }
  void Text(std::string_view text) { file_.Write(text.data(), text.size()); }
  void Commit() { file_.Commit(); }

 private:
  platform::ReplacingFileWriter file_;
};

// Four bytes per entry: red, green, blue and a zero. Alpha is not stored; the reader sets it to
// 255.
void WritePalette(TexOutput& out, const CMerlinPalette& palette) {
  for (std::size_t i = 0; i < CMerlinPalette::EntryCount; ++i) {
    const platform::Color color = palette.Colors[i];
    out.U8(platform::RedOf(color));
    out.U8(platform::GreenOf(color));
    out.U8(platform::BlueOf(color));
    out.U8(0);
  }
}

// Written once, between the texture count and the first record, even for an empty pack, because
// the reader steps over it whatever the count.
void WriteClassHeader(TexOutput& out) {
  out.U16(TexFormat::NewClassTag);
  out.U16(TexFormat::ClassSchema);
  out.U16(static_cast<std::uint16_t>(TexFormat::ClassName.size()));
  out.Text(TexFormat::ClassName);
}

void WriteImage(TexOutput& out, const CMerlinImage& image, std::size_t level) {
  const auto width = static_cast<std::uint16_t>(image.Width);
  const auto height = static_cast<std::uint16_t>(image.Height);
  out.U16(width);
  out.U16(static_cast<std::uint16_t>(width - 1));
  out.U16(height);
  out.U16(static_cast<std::uint16_t>(height - 1));
  // Height 256 gives 8 and height 255 gives 7. The checked minimum height of 1 gives 0, so the
  // subtraction cannot go below zero.
  out.U16(static_cast<std::uint16_t>(std::bit_width(height) - 1));  // whole part of log2(height)

  out.I32(static_cast<std::int32_t>(image.Pixels.size()));
  out.Bytes(image.Pixels);

  std::int64_t spanTotal = 0;
  for (const auto& column : image.Spans) spanTotal += static_cast<std::int64_t>(column.size());
  out.I32(static_cast<std::int32_t>(spanTotal));

  // Rows are stored in the rows of level 0; the checks above keep level < 16 wherever a row is
  // not 0.
  const auto scaled = [level](std::int32_t row) {
    // Zero is answered before the shift because level may reach 65534, and shifting by the type's
    // width or more is undefined. Row 5 at level 3 is stored as 40, which the reader shifts back
    // to 5.
    return row == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(row << level);
  };
  for (const auto& column : image.Spans) {
    out.U16(static_cast<std::uint16_t>(column.size()));
    for (const CMerlinPixelSpan& span : column) {
      out.U16(scaled(span.Start));
      out.U16(scaled(span.End));
    }
  }
  out.U16(0);  // end marker
}

void WriteTexture(TexOutput& out, const CMerlinTexture& texture) {
  // The same encoding that CheckPack measured, so its size fits the length byte.
  const std::string name = EncodeName(texture.Name);
  out.U8(static_cast<std::uint8_t>(name.size()));
  out.Text(name);
  out.U16(0);  // reserved
  out.U16(texture.IsDecal ? 1 : 0);
  out.U16(static_cast<std::uint16_t>(texture.Images.size()));
  for (std::size_t level = 0; level < texture.Images.size(); ++level)
    WriteImage(out, texture.Images[level], level);
}

}  // namespace

void TexFileWriter::Write(const std::string& path, const CMerlinTexturePack& pack) {
  try {
    // Must finish before TexOutput is constructed, so that a refused pack leaves the path alone.
    CheckPack(pack);
  } catch (platform::Exception& error) {
    error.AddDetail("Nothing was written to '" + path + "'.");
    throw;
  }

  TexOutput out(path);
  WritePalette(out, pack.Palette);
  out.U16(static_cast<std::uint16_t>(pack.Textures.size()));
  WriteClassHeader(out);
  for (std::size_t i = 0; i < pack.Textures.size(); ++i) {
    WriteTexture(out, pack.Textures[i]);
    const bool isLast = i + 1 == pack.Textures.size();
    // The tag follows its record and announces what comes next: three textures get ClassIndexTag,
    // ClassIndexTag, NullTag.
    out.U16(isLast ? TexFormat::NullTag : TexFormat::ClassIndexTag);
  }
  // Comes after the last field, since committing is what lets the finished file take the place of
  // an existing one.
  out.Commit();
}

}  // namespace core
