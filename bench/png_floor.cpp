// The floor for dunvale's time: encoding the same images as PNG files with libpng alone, at the
// settings of platform::SavePng (8-bit RGBA, no interlacing, no row filter, zlib level 2), with
// nothing else in the process.
//
//   png_floor dump <folder of PNGs> <pixels file>   decodes every PNG of the folder once into a
//                                                    file of raw RGBA pixels (not timed)
//   png_floor encode <pixels file> <out folder>      encodes each image of that file as a PNG
//                                                    file in the folder (the part to time)
//
// The pixels file holds, per image: name length, name, width, height (32-bit little-endian
// numbers) and width * height * 4 bytes of red, green, blue, alpha.
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Image {
  std::string name;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

class File {
 public:
  File(const std::string& path, const char* mode)
      : file_(std::fopen(path.c_str(), mode)), path_(path) {
    if (!file_) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (file_) std::fclose(file_);
  }
  std::FILE* Get() const { return file_; }
  // Closes the file, reporting a failed write that only the close shows.
  void Close() {
    const int status = std::fclose(file_);
    file_ = nullptr;
    if (status != 0) throw std::runtime_error("cannot write " + path_);
  }
  void Write(const void* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, file_) != count)
      throw std::runtime_error("cannot write " + path_);
  }
  void Read(void* bytes, std::size_t count) {
    if (std::fread(bytes, 1, count, file_) != count)
      throw std::runtime_error(path_ + " is cut short");
  }
  // False at a clean end of the file.
  bool ReadNumber(std::uint32_t& number) {
    std::uint8_t bytes[4];
    const std::size_t got = std::fread(bytes, 1, 4, file_);
    if (got == 0 && std::feof(file_)) return false;
    if (got != 4) throw std::runtime_error(path_ + " is cut short");
    number = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return true;
  }
  void WriteNumber(std::uint32_t number) {
    const std::uint8_t bytes[4] = {
        static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    Write(bytes, 4);
  }

 private:
  std::FILE* file_;
  std::string path_;
};

Image Decode(const std::filesystem::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    throw std::runtime_error("cannot decode " + path.string() + ": " + image.message);
  image.format = PNG_FORMAT_RGBA;
  Image decoded{path.filename().string(), image.width, image.height,
                std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
    throw std::runtime_error("cannot decode " + path.string() + ": " + image.message);
  return decoded;
}

void Dump(const std::string& folder, const std::string& pixelsPath) {
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".png") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  File out(pixelsPath, "wb");
  for (const auto& path : paths) {
    const Image image = Decode(path);
    out.WriteNumber(static_cast<std::uint32_t>(image.name.size()));
    out.Write(image.name.data(), image.name.size());
    out.WriteNumber(image.width);
    out.WriteNumber(image.height);
    out.Write(image.rgba.data(), image.rgba.size());
  }
  out.Close();
  std::printf("%zu images in %s\n", paths.size(), pixelsPath.c_str());
}

// Holds no object with a destructor, so libpng's longjmp on an error skips nothing.
bool WritePng(std::FILE* file, const Image& image, std::string& error) {
  png_structp png = png_create_write_struct(
      PNG_LIBPNG_VER_STRING, &error,
      [](png_structp failed, png_const_charp message) {
        *static_cast<std::string*>(png_get_error_ptr(failed)) = message;
        png_longjmp(failed, 1);
      },
      nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 2);
  png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t stride = std::size_t{image.width} * 4;
  for (std::uint32_t y = 0; y < image.height; ++y)
    png_write_row(png, image.rgba.data() + y * stride);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void Encode(const std::string& pixelsPath, const std::string& folder) {
  std::filesystem::create_directories(folder);
  File in(pixelsPath, "rb");
  Image image;
  int count = 0;
  for (std::uint32_t nameLength = 0; in.ReadNumber(nameLength); ++count) {
    if (nameLength > 4096) throw std::runtime_error(pixelsPath + " is not a pixels file");
    image.name.resize(nameLength);
    in.Read(image.name.data(), nameLength);
    if (!in.ReadNumber(image.width) || !in.ReadNumber(image.height))
      throw std::runtime_error(pixelsPath + " is cut short");
    // The limit of the project's own bitmaps: 2^31 - 1 bytes of pixels.
    if (image.width == 0 || image.height == 0 ||
        std::uint64_t{image.width} * image.height * 4 > 0x7FFFFFFF)
      throw std::runtime_error(pixelsPath + " holds an image of " + std::to_string(image.width) +
                               " x " + std::to_string(image.height) +
                               " pixels, which no bitmap here can have");
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    in.Read(image.rgba.data(), image.rgba.size());
    const std::string path = (std::filesystem::path(folder) / image.name).string();
    File out(path, "wb");
    std::string error;
    if (!WritePng(out.Get(), image, error))
      throw std::runtime_error("libpng failed on " + path + ": " + error);
    out.Close();
  }
  std::printf("%d images in %s\n", count, folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::strcmp(argv[1], "dump") == 0) {
      Dump(argv[2], argv[3]);
      return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "encode") == 0) {
      Encode(argv[2], argv[3]);
      return 0;
    }
    std::fputs(
        "usage: png_floor dump <folder of PNGs> <pixels file>\n"
        "       png_floor encode <pixels file> <out folder>\n",
        stderr);
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "png_floor: %s\n", error.what());
    return 1;
  }
}
