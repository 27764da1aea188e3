// Writing an output file so that a failed or interrupted run leaves the old one whole.
//
// The path is followed through symbolic links to the file they lead to (a link leading
// nowhere: the file it names is created), so that the file checked is the file written. The
// bytes go through a 4096-byte buffer to a temporary of a short fixed-length name,
// ".zarvo-XXXXXX.tmp", in that file's folder; Commit() renames it over the file. The new file
// gets the old one's owner and group where the process may give them, and its mode.
//
// Where replacing is not possible, the file is written in place, truncated and rewritten as a
// plain open for writing would, and a failure can leave it partly written:
// - the file is not a regular file (a FIFO, a device), which must never be replaced;
// - its folder refuses the temporary or the rename (no write permission on the folder, another
//   user's file in a sticky folder, a file that is a mount point of its own) while the file
//   itself accepts writes.
//
// Every error names the path the caller gave, never the temporary or the link's target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ReplacingFileWriter {
 public:
  explicit ReplacingFileWriter(const std::string& path);
  ReplacingFileWriter(const ReplacingFileWriter&) = delete;
  ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;
  // Without Commit() (after any failure) the temporary is removed and the file keeps its old
  // content, unless it was being written in place.
  ~ReplacingFileWriter();

  void Write(std::span<const std::uint8_t> bytes);
  void Write(const void* bytes, std::size_t count);
  void Commit();

  const std::string& Path() const { return path_; }

 private:
  // 0, or the folder's errno for a temporary it refuses.
  int CreateTemporary();
  void OpenInPlace(int refusal);
  void CopyTemporaryInPlace(int refusal);
  void RemoveTemporary();
  void CloseAll();
  void WriteAll(const std::uint8_t* bytes, std::size_t count);
  void Flush();

  std::string path_;
  int folder_ = -1;        // the folder of the file written, open for the *at calls
  std::string name_;       // the file written, in that folder
  std::string temporary_;  // the temporary's name in that folder; empty when writing in place
  int guard_ = -1;         // the temporary's registration for removal on an interrupt
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace platform
