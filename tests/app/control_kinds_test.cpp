// The table of control kinds of the Qt adapter: a widget is served by its own class's
// entry and, for what that entry leaves out, by its nearest base class's, whatever order
// the table has.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "app/ControlKinds.h"
#include "app/FramePacer.h"
#include "app/controls/PictureBox.h"
#include "app/controls/TransparentLabel.h"
#include "tests/support/gui/GuiTestSupport.h"

namespace sonivo {
namespace {

using app::control_operation;
using app::ControlKind;

TEST(ControlKinds, ADerivedKindIsServedByItsOwnEntryFirstThenByItsBase) {
  testing::gui::toolkit();
  QLabel label;
  app::TransparentLabel transparent;
  app::PictureBox picture;
  const auto label_read = control_operation(label, &ControlKind::text);
  const auto label_write = control_operation(label, &ControlKind::set_text);
  ASSERT_NE(label_read, nullptr);
  ASSERT_NE(label_write, nullptr);

  // A transparent label is written its own way (through the pacer), read as any label.
  EXPECT_NE(control_operation(transparent, &ControlKind::set_text), label_write);
  EXPECT_EQ(control_operation(transparent, &ControlKind::text), label_read);
  app::FramePacer pacer;
  control_operation(transparent, &ControlKind::set_text)(transparent, "a\r\nb", pacer);
  EXPECT_EQ(transparent.text(), "a\nb");
  EXPECT_EQ(label_read(transparent), "a\r\nb");

  // A picture box adds its picture and its events to what a label does.
  EXPECT_EQ(control_operation(picture, &ControlKind::text), label_read);
  EXPECT_NE(control_operation(picture, &ControlKind::picture), nullptr);
  EXPECT_NE(control_operation(picture, &ControlKind::connect_events), nullptr);
  EXPECT_EQ(control_operation(label, &ControlKind::picture), nullptr);
  EXPECT_EQ(control_operation(label, &ControlKind::connect_events), nullptr);
}

TEST(ControlKinds, EachOperationBelongsToTheKindsThatHaveIt) {
  testing::gui::toolkit();
  QLineEdit line;
  QPlainTextEdit edit;
  QPushButton button;
  QCheckBox check;
  QProgressBar bar;
  QWidget plain;
  EXPECT_NE(control_operation(line, &ControlKind::append_text), nullptr);
  EXPECT_NE(control_operation(edit, &ControlKind::append_text), nullptr);
  EXPECT_EQ(control_operation(button, &ControlKind::append_text), nullptr);
  // Any button is served by the entry of QAbstractButton.
  EXPECT_EQ(control_operation(check, &ControlKind::connect_events),
            control_operation(button, &ControlKind::connect_events));
  EXPECT_NE(control_operation(button, &ControlKind::connect_events), nullptr);
  EXPECT_NE(control_operation(bar, &ControlKind::set_position), nullptr);
  EXPECT_EQ(control_operation(bar, &ControlKind::text), nullptr);
  EXPECT_EQ(control_operation(plain, &ControlKind::text), nullptr);
  EXPECT_EQ(control_operation(plain, &ControlKind::set_text), nullptr);
}

}  // namespace
}  // namespace sonivo
