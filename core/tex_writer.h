// Writes a texture pack as a TEX file.
#pragma once

#include <string>

#include "core/model.h"

namespace core {

class TexFileWriter {
 public:
  // Writes the pack to the path in one pass. The whole pack is checked against the format's
  // limits first: a pack that does not fit is refused with an ArgumentException (a palette of
  // fewer than 256 colours with an IndexOutOfRangeException) before the path is touched. An
  // existing file is replaced only once the new one is complete.
  void Write(const std::string& path, const CMerlinTexturePack& pack);
};

}  // namespace core
