// The progress events of converting textures into texture records.
#pragma once

#include <cstdint>
#include <string>

#include "core/event.h"

namespace core {

struct ProcessTexturesEventArgs {
  // Number of textures about to be converted.
  std::int32_t Count;
};

struct ProcessTextureEventArgs {
  std::string Name;
  // Number of textures of the whole call.
  std::int32_t Count;
  // 0-based position of this texture in the list.
  std::int32_t Index;
};

namespace TextureUtil {

// Raised once per CreateTextures call, before the first texture, also for an empty list.
inline Event<ProcessTexturesEventArgs> ProcessTextures;
// Raised for each texture just before it is converted.
inline Event<ProcessTextureEventArgs> ProcessTexture;

}  // namespace TextureUtil
}  // namespace core
