// Reads a TEX file into a texture pack.
#pragma once

#include <string>

#include "core/model.h"

namespace core {

class TexFileReader {
 public:
  // Reads the whole pack. The file is trusted as it stands: tags, schema and class name are
  // stepped over and no field is compared with another. A byte run (class name, name,
  // indices) that the file cuts short is kept shorter; a fixed-size field that it cuts short
  // raises EndOfStreamException; a negative index count raises ArgumentException. Memory grows
  // only with the bytes actually read, never with the lengths a file states.
  CMerlinTexturePack Read(const std::string& path);
};

}  // namespace core
