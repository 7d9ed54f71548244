#pragma once
// What the download tab's tests share: drive D: in a temporary folder of the test's own,
// the recording window services with 下载路径 "D:\Tavex\" and a file name in 文件名称, a
// fresh shared downloader, and the texts of the boxes the tab showed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "download/SharedDownloader.h"
#include "tests/support/RecordingWindowServices.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/TempFolder.h"
#include "text/Gbk.h"

namespace sonivo::testing {

class DownloadTabFixture : public ::testing::Test {
 protected:
  // `file_name` in UTF-8, as it stands in 文件名称.
  explicit DownloadTabFixture(std::string file_name) : file_name_(std::move(file_name)) {}

  void SetUp() override {
    resolved_sound() = ResolvedSound{};
    create_shared_downloader();
    ui.set_text(main_window::ref::FOLDER_BOX, Text("D:\\Tavex\\"));
    ui.set_text(main_window::ref::NAME_BOX, gbk(file_name_));
  }
  void TearDown() override {
    release_shared_downloader();
    resolved_sound() = ResolvedSound{};
  }

  std::filesystem::path folder() const { return drive_d.path() / "Tavex"; }
  std::filesystem::path target() const { return folder() / file_name_; }
  std::filesystem::path record() const { return folder() / (file_name_ + ".sonivo-part"); }
  std::vector<Text> box_texts() const {
    std::vector<Text> texts;
    for (const auto& box : ui.message_boxes) {
      texts.push_back(box.text);
    }
    return texts;
  }

  TempFolder drive_d;
  ScopedEnvironment drive_d_root{"SONIVO_DRIVE_D", drive_d.str()};
  RecordingWindowServices ui;

 private:
  std::string file_name_;
};

}  // namespace sonivo::testing
