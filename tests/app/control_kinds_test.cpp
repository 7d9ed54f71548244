// The table of control kinds of the Qt adapter: a widget is served by its own class's
// entry and, for what that entry leaves out, by its nearest base class's, whatever order
// the table has; and every class a template declares as its own is made as that class.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QXmlStreamReader>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/controls/FileDialogBox.h"
#include "app/controls/PictureBox.h"
#include "app/controls/SonivoWindow.h"
#include "app/controls/TransparentLabel.h"
#include "app/toolkit/ControlKinds.h"
#include "app/toolkit/FramePacer.h"
#include "app/toolkit/TemplateLoader.h"
#include "tests/support/ScopedSeam.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/GuiTestSupport.h"

namespace sonivo {
namespace {

using app::control_operation;
using app::ControlKind;

// What a template says of its controls: the classes it declares as its own, and the class
// of each control by name (the window's own name included).
struct TemplateClasses {
  std::string window;
  std::set<std::string> own_classes;
  std::map<std::string, std::string> class_of_control;
};

TemplateClasses read_template_classes(const QString& path) {
  TemplateClasses found;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return found;
  }
  QXmlStreamReader xml(&file);
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) {
      continue;
    }
    if (xml.name() == QLatin1String("widget")) {
      const std::string name = xml.attributes().value("name").toString().toStdString();
      const std::string type = xml.attributes().value("class").toString().toStdString();
      if (found.window.empty()) {
        found.window = name;
      }
      found.class_of_control[name] = type;
    } else if (xml.name() == QLatin1String("customwidget")) {
      while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("class")) {
          found.own_classes.insert(xml.readElementText().toStdString());
        } else {
          xml.skipCurrentElement();
        }
      }
    }
  }
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return found;
}

// A class's name as a template writes it: without the namespace.
std::string template_class_name(const QObject& object) {
  const std::string full = object.metaObject()->className();
  const auto colons = full.rfind("::");
  return colons == std::string::npos ? full : full.substr(colons + 2);
}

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
  // Only the file dialog control runs a dialog.
  app::FileDialogBox dialog;
  EXPECT_NE(control_operation(dialog, &ControlKind::run_dialog), nullptr);
  EXPECT_EQ(control_operation(plain, &ControlKind::run_dialog), nullptr);
  EXPECT_EQ(control_operation(line, &ControlKind::run_dialog), nullptr);
}

TEST(ControlKinds, EveryClassATemplateDeclaresIsMadeAsItself) {
  testing::gui::toolkit();
  const QDir folder(QStringLiteral(SONIVO_TEMPLATES));
  const QStringList files = folder.entryList({QStringLiteral("*.ui")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty()) << "no templates in " << SONIVO_TEMPLATES;
  testing::ScopedSeam<QString> templates(app::set_template_folder, folder.path() + '/');
  ASSERT_TRUE(app::read_templates());
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const TemplateClasses declared = read_template_classes(folder.filePath(file));
    std::unique_ptr<app::SonivoWindow> window(app::create_window(declared.window));
    ASSERT_NE(window, nullptr) << "window " << declared.window << " does not build";
    for (const std::string& own : declared.own_classes) {
      SCOPED_TRACE(own);
      int made = 0;
      for (const auto& [name, type] : declared.class_of_control) {
        if (type != own) {
          continue;
        }
        const QObject* control = name == declared.window
                                     ? window.get()
                                     : window->findChild<QWidget*>(QString::fromStdString(name));
        ASSERT_NE(control, nullptr) << "control " << name << " is missing";
        EXPECT_EQ(template_class_name(*control), own) << "control " << name;
        ++made;
      }
      // A class declared and never used would go unchecked here.
      EXPECT_GT(made, 0) << "no control of the template has this class";
    }
  }
}

// A template naming a class that no entry makes is refused, not built with the base class.
TEST(ControlKinds, ATemplateClassWithoutAnEntryRefusesItsWindow) {
  testing::gui::toolkit();
  const QDir source(QStringLiteral(SONIVO_TEMPLATES));
  testing::TempFolder copy;
  for (const QString& file : source.entryList({QStringLiteral("*.ui")}, QDir::Files)) {
    std::string text = testing::file_contents(source.filePath(file).toStdString());
    ASSERT_FALSE(text.empty()) << file.toStdString();
    if (file == QLatin1String("CoverWindow.ui")) {
      const std::string declared =
          "<customwidget><class>FileDialogBox</class><extends>QWidget</extends></customwidget>";
      const std::string renamed =
          "<customwidget><class>UnknownBox</class><extends>QWidget</extends></customwidget>";
      const auto at = text.find(declared);
      ASSERT_NE(at, std::string::npos) << "CoverWindow.ui no longer declares FileDialogBox";
      text.replace(at, declared.size(), renamed);
      const std::string used = "class=\"FileDialogBox\"";
      const auto use = text.find(used);
      ASSERT_NE(use, std::string::npos) << "CoverWindow.ui no longer uses FileDialogBox";
      text.replace(use, used.size(), "class=\"UnknownBox\"");
    }
    std::ofstream(copy.path() / file.toStdString(), std::ios::binary) << text;
  }
  testing::ScopedSeam<QString> templates(app::set_template_folder,
                                         QString::fromStdString(copy.str()) + '/');
  ASSERT_TRUE(app::read_templates());
  std::unique_ptr<app::SonivoWindow> main(app::create_window(main_window::WINDOW));
  EXPECT_TRUE(main != nullptr) << "a template without unknown classes still builds";
  std::unique_ptr<app::SonivoWindow> cover(app::create_window(cover_window::WINDOW));
  EXPECT_TRUE(cover == nullptr) << "the form builder made the base class of UnknownBox";
}

}  // namespace
}  // namespace sonivo
