// A fresh folder for one test's files, removed with everything in it when the test ends, and
// whole-file reads and writes. Independent of platform/files.h, so that its tests can check it.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

namespace detail {

inline void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace detail

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zarvo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& Path() const { return path_; }
  // The path of an entry of the folder.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes the folder's file of that name, replacing it; gives its path.
  std::string Write(std::string_view name, std::span<const std::uint8_t> bytes) const {
    std::string path = *this / name;
    detail::WriteWholeFile(path, bytes);
    return path;
  }
  std::string Write(std::string_view name, std::string_view text) const {
    return Write(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // Removes an entry of the folder with everything in it.
  void Remove(std::string_view name) const { std::filesystem::remove_all(*this / name); }

 private:
  std::string path_;
};

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  detail::WriteWholeFile(path, bytes);
}

// The names of every entry of the folder, hidden ones too, sorted.
inline std::vector<std::string> EntryNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Creates base and folders under it, one inside the other, so that the innermost one's path is
// exactly length characters long, and gives that path. Each name is at most 200 characters.
inline std::string MakeDeepFolder(const std::string& base, std::size_t length) {
  std::string path = base;
  if (length < path.size() + 2) throw std::invalid_argument("the folder cannot be that short");
  std::filesystem::create_directories(base);
  while (path.size() < length) {
    std::size_t name = std::min<std::size_t>(200, length - path.size() - 1);
    // A last name of one or two characters is fine, but never one of none.
    if (length - path.size() - 1 - name == 1) --name;
    path += "/" + std::string(name, 'd');
    std::filesystem::create_directory(path);
  }
  return path;
}

}  // namespace test_support
