// Finding run-time files from the executable's folder: beside it in a build tree, under
// ../share/sonivo-helper in an installed tree, and nowhere else (not the working folder).

#include <gtest/gtest.h>
#include <QDir>
#include <QString>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/RuntimeFiles.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/TempFolder.h"

namespace sonivo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Only the file's existence matters to the lookup. Its parent folders are made first because each
// case names nested paths.
void make_file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// lexically_normal gives the expected path a canonical spelling before it is compared as a Qt
// string.
QString qt_path(const fs::path& path) {
  return QString::fromStdString(path.lexically_normal().string());
}

// One layout: the files laid down in the temporary tree and where runtime_path should then find
// ruffle/ruffle.js.
struct LayoutCase {
  const char* name;
  std::vector<std::string> files;  // relative to the temporary folder
  std::string expected;            // relative to the temporary folder, empty: not found
};

class InstalledLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(InstalledLayout, FindsTheFileWhereTheLayoutPutsIt) {
  const LayoutCase& layout = GetParam();
  TempFolder tree;
  for (const std::string& file : layout.files) {
    make_file(tree.path() / file);
  }
  // bin is made even when a case puts no file in it, because it stands as the executable's folder.
  fs::create_directories(tree.path() / "bin");
  // The seam points runtime_path at tree/bin in place of the real executable's folder for this
  // test.
  const testing::ScopedSeam runtime_root(app::set_runtime_root_for_tests,
                                         QString::fromStdString((tree.path() / "bin").string()));

  const QString found = app::runtime_path(QStringLiteral("ruffle/ruffle.js"));

  // An empty expected path means the lookup must fail and return an empty string.
  if (layout.expected.empty()) {
    EXPECT_TRUE(found.isEmpty()) << found.toStdString();
  } else {
    EXPECT_EQ(found, qt_path(tree.path() / layout.expected));
  }
}

// Five cases: the file beside bin, the file under share/sonivo-helper, bin winning when both
// exist, another program's share folder ignored, and no file at all.
INSTANTIATE_TEST_SUITE_P(
    Layouts, InstalledLayout,
    ::testing::Values(LayoutCase{.name = "BuildTree",
                                 .files = {"bin/ruffle/ruffle.js"},
                                 .expected = "bin/ruffle/ruffle.js"},
                      LayoutCase{.name = "InstalledTree",
                                 .files = {"share/sonivo-helper/ruffle/ruffle.js"},
                                 .expected = "share/sonivo-helper/ruffle/ruffle.js"},
                      LayoutCase{
                          .name = "BesideTheExecutableWins",
                          .files = {"bin/ruffle/ruffle.js", "share/sonivo-helper/ruffle/ruffle.js"},
                          .expected = "bin/ruffle/ruffle.js"},
                      LayoutCase{.name = "OtherProgramsShareFolder",
                                 .files = {"share/ruffle/ruffle.js"},
                                 .expected = ""},
                      LayoutCase{.name = "Neither", .files = {}, .expected = ""}),
    [](const ::testing::TestParamInfo<LayoutCase>& param_info) {
      // The case name becomes the test's suffix, as in
      // Layouts/InstalledLayout.FindsTheFileWhereTheLayoutPutsIt/BuildTree.
      return std::string(param_info.param.name);
    });

TEST(InstalledLayout, IgnoresTheWorkingFolder) {
  TempFolder tree;
  make_file(tree.path() / "work/ruffle/ruffle.js");
  fs::create_directories(tree.path() / "bin");
  const testing::ScopedSeam runtime_root(app::set_runtime_root_for_tests,
                                         QString::fromStdString((tree.path() / "bin").string()));
  const QString previous = QDir::currentPath();
  // The working folder is set to one holding the file, so any lookup relative to it would find it.
  QDir::setCurrent(QString::fromStdString((tree.path() / "work").string()));

  const QString found = app::runtime_path(QStringLiteral("ruffle/ruffle.js"));

  // The process's working folder is restored before the check and before the temporary tree leaves
  // scope.
  QDir::setCurrent(previous);
  EXPECT_TRUE(found.isEmpty()) << found.toStdString();
}

}  // namespace
}  // namespace sonivo
