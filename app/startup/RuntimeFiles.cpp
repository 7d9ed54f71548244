/*
 * Finds run-time data by checking two places under a root folder: the root itself, then
 * ../share/sonivo-helper/ beside it. The root is the executable's folder unless a test has set its
 * own.
 */
#include "app/startup/RuntimeFiles.h"

#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace sonivo::app {
namespace {

QString& test_root() {
  static QString root;
  return root;
}

}  // namespace

QString runtime_path(const QString& relative) {
  // An empty test root means the real executable folder is used.
  const QString root = test_root().isEmpty() ? QCoreApplication::applicationDirPath() : test_root();
  const QDir exe_folder(root);
  const QString candidates[] = {
      exe_folder.filePath(relative),
      exe_folder.filePath(QStringLiteral("../share/sonivo-helper/") + relative),
  };
  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(candidate)) {
      // cleanPath folds the "..", so <root>/bin/../share/sonivo-helper/x becomes
      // <root>/share/sonivo-helper/x.
      return QDir::cleanPath(candidate);
    }
  }
  return {};
}

QString set_runtime_root_for_tests(const QString& folder) {
  // The previous root is returned so that a test can restore it.
  return std::exchange(test_root(), folder);
}

}  // namespace sonivo::app
