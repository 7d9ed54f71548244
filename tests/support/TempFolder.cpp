#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace sonivo::testing {
namespace {

const char* const RUN_FOLDER = "SONIVO_TEST_RUN_FOLDER";

std::filesystem::path make_folder(const std::filesystem::path& under, const char* prefix) {
  std::string pattern = (under / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) {
    throw std::runtime_error("mkdtemp failed");
  }
  return pattern;
}

void remove_everything_in(const std::filesystem::path& path) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path, ignored);
}

// One folder for the whole test program, holding every TempFolder. A death test's child is
// the program run again, which ends with _exit and never removes what it made: it finds the
// parent's folder in the environment and makes its folders there, and the parent, which
// made the folder, removes it with all that is in it when it ends.
class RunFolder {
 public:
  RunFolder() {
    if (const char* given = std::getenv(RUN_FOLDER)) {
      path_ = given;
      return;
    }
    path_ = make_folder(std::filesystem::temp_directory_path(), "sonivo-test-");
    owned_ = true;
    ::setenv(RUN_FOLDER, path_.c_str(), 1);
  }
  ~RunFolder() {
    if (owned_) {
      remove_everything_in(path_);
    }
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

const std::filesystem::path& run_folder() {
  static RunFolder folder;
  return folder.path();
}

}  // namespace

TempFolder::TempFolder() {
  path_ = make_folder(run_folder(), "folder-");
}

TempFolder::~TempFolder() {
  remove_everything_in(path_);
}

std::string file_contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace sonivo::testing
