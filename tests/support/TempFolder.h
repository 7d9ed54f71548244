#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it, also
// when a death test's child made it and ended without a word (the test program's own folder
// holds them all and goes when the program ends); and the bytes of a file, as the tests read
// back what was written.

#include <filesystem>
#include <string>

namespace sonivo::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Every byte of the file at `path`; empty when it cannot be read.
std::string file_contents(const std::filesystem::path& path);

}  // namespace sonivo::testing
