// Builds TEX files byte by byte, so that tests can state a file exactly, including files the
// writer would never make.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace zarvo_tests {

class TexBytes {
 public:
  TexBytes& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  TexBytes& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
  TexBytes& I32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return U8(bits & 0xFF).U8((bits >> 8) & 0xFF).U8((bits >> 16) & 0xFF).U8(bits >> 24);
  }
  TexBytes& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  TexBytes& Bytes(std::initializer_list<std::uint8_t> values) {
    bytes_.insert(bytes_.end(), values);
    return *this;
  }

  // The palette whose entry i is red i, green 255 - i, blue i / 2, then the fourth byte.
  TexBytes& Palette(std::uint8_t fourthByte = 0) {
    for (int i = 0; i < 256; ++i)
      U8(static_cast<std::uint8_t>(i))
          .U8(static_cast<std::uint8_t>(255 - i))
          .U8(static_cast<std::uint8_t>(i / 2))
          .U8(fourthByte);
    return *this;
  }
  // Palette, texture count and the class header: the first 1046 bytes of every TEX file.
  TexBytes& Header(std::uint16_t textureCount) {
    return Palette().U16(textureCount).U16(0xFFFF).U16(1).U16(14).Text("CMerlinTexture");
  }
  // A texture record's fields up to its image records.
  TexBytes& TextureStart(std::string_view name, std::uint16_t decalFlag, std::uint16_t imageCount) {
    return U8(static_cast<std::uint8_t>(name.size()))
        .Text(name)
        .U16(0)
        .U16(decalFlag)
        .U16(imageCount);
  }
  // An image record's fields up to its index bytes.
  TexBytes& ImageStart(std::uint16_t width, std::uint16_t height, std::uint16_t heightExponent,
                       std::int32_t indexCount) {
    return U16(width)
        .U16(width - 1)
        .U16(height)
        .U16(height - 1)
        .U16(heightExponent)
        .I32(indexCount);
  }

  const std::vector<std::uint8_t>& Data() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zarvo_tests
