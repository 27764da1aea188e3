// Fixed values of the TEX layout that both the writer and the reader need.
#pragma once

#include <cstdint>
#include <string_view>

namespace core::TexFormat {

// The texture records follow the object serialisation of MFC's CArchive: the class is named
// once ahead of the first record, later records refer to it by index, a null tag ends the list.
inline constexpr std::uint16_t NewClassTag = 0xFFFF;
inline constexpr std::uint16_t ClassIndexTag = 0x8001;
inline constexpr std::uint16_t NullTag = 0;
inline constexpr std::uint16_t ClassSchema = 1;
inline constexpr std::string_view ClassName = "CMerlinTexture";

inline constexpr std::int64_t MaxU16 = 0xFFFF;
inline constexpr std::int64_t MaxNameLength = 0xFF;
inline constexpr std::int64_t MaxI32 = 0x7FFFFFFF;

}  // namespace core::TexFormat
