// The code under test reads and writes real files by path, so each fuzzing process gets one
// scratch folder under the temporary folder, made on first use and removed at exit.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zarvo_fuzz {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // The path of an entry of the folder.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes the bytes as the folder's file of that name, replacing it; gives its path.
  std::string Write(std::string_view name, const std::uint8_t* data, std::size_t size) const {
    const std::string path = *this / name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    if (file == nullptr || std::fclose(file) != 0 || !written) throw std::runtime_error("cannot write " + path);
    return path;
  }

  // Removes an entry of the folder with everything in it.
  void Remove(std::string_view name) const { std::filesystem::remove_all(*this / name); }

 private:
  std::string path_;
};

}  // namespace zarvo_fuzz
