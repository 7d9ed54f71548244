#include "app/toolkit/ControlKinds.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

#include "app/controls/BrowserBox.h"
#include "app/controls/FileDialogBox.h"
#include "app/controls/PictureBox.h"
#include "app/controls/SonivoWindow.h"
#include "app/controls/TabControl.h"
#include "app/controls/TabPage.h"
#include "app/controls/Timer.h"
#include "app/controls/TransparentLabel.h"
#include "app/toolkit/FramePacer.h"
#include "app/toolkit/QtText.h"
#include "app/toolkit/ToolkitSeams.h"

namespace sonivo::app {
namespace {

// Multi-line controls hold line breaks as the platform writes them, "\r\n"; Qt keeps "\n".
QString from_platform_lines(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString to_platform_lines(QString text) {
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The table found the widget by its class, so it is one.
template <typename Widget>
Widget& as(QWidget& control) {
  return static_cast<Widget&>(control);
}

template <typename Widget>
QWidget* make(QWidget* parent) {
  return new Widget(parent);
}

// The dialog sees the control's settings as the platform's dialog takes them; the control
// may be gone when the dialog returns (a handler run meanwhile can close its window).
bool run_file_dialog(QWidget& control, FramePacer& pacer) {
  auto& box = as<FileDialogBox>(control);
  FileDialogSettings settings;
  settings.save = box.save_kind();
  settings.title = gbk_text(box.title());
  settings.filter = gbk_text(box.filter());
  if (!settings.filter.str().ends_with("||")) {
    settings.filter += Text("||");
  }
  settings.initial_filter = box.initial_filter();
  settings.folder = gbk_text(box.folder());
  settings.default_extension = gbk_text(box.default_extension());
  settings.file_name = gbk_text(box.file_name());
  settings.options = box.options();
  QPointer<FileDialogBox> alive(&box);
  pacer.flush_pending();
  const FileDialogResult result = present_file_dialog(settings);
  if (!result.confirmed) {
    return false;
  }
  if (alive) {
    alive->set_file_name(qt(result.file_name));
  }
  return true;
}

const ControlKind KINDS[] = {
    {.type = &SonivoWindow::staticMetaObject,
     .create = make<SonivoWindow>,
     .text = [](QWidget& w) { return as<SonivoWindow>(w).caption(); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<SonivoWindow>(w).set_caption(text); }},
    {.type = &QLineEdit::staticMetaObject,
     .text = [](QWidget& w) { return as<QLineEdit>(w).text(); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<QLineEdit>(w).setText(text); },
     .append_text =
         [](QWidget& w, const QString& text) {
           auto& line = as<QLineEdit>(w);
           line.end(false);
           line.insert(text);
         }},
    // Multi-line edit boxes wrap anywhere: wrapping at word boundaries takes time that
    // grows with the square of an unbroken run's length, and a page can put a run of
    // megabytes between two markers.
    {.type = &QPlainTextEdit::staticMetaObject,
     .loaded = [](QWidget& w) { as<QPlainTextEdit>(w).setWordWrapMode(QTextOption::WrapAnywhere); },
     .text = [](QWidget& w) { return to_platform_lines(as<QPlainTextEdit>(w).toPlainText()); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<QPlainTextEdit>(w).setPlainText(from_platform_lines(text)); },
     .append_text =
         [](QWidget& w, const QString& text) {
           auto& edit = as<QPlainTextEdit>(w);
           edit.moveCursor(QTextCursor::End);
           edit.ensureCursorVisible();
           edit.insertPlainText(from_platform_lines(text));
           edit.ensureCursorVisible();
         }},
    // A template's label texts are shown as written, never read as markup.
    {.type = &QLabel::staticMetaObject,
     .loaded = [](QWidget& w) { as<QLabel>(w).setTextFormat(Qt::PlainText); },
     .text = [](QWidget& w) { return to_platform_lines(as<QLabel>(w).text()); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<QLabel>(w).setText(from_platform_lines(text)); }},
    // Written while a download holds the thread: the pacer puts it on the screen.
    {.type = &TransparentLabel::staticMetaObject,
     .create = make<TransparentLabel>,
     .set_text =
         [](QWidget& w, const QString& text, FramePacer& pacer) {
           auto& label = as<TransparentLabel>(w);
           pacer.written(label.window(), label.set_caption(from_platform_lines(text)));
         }},
    {.type = &QAbstractButton::staticMetaObject,
     .text = [](QWidget& w) { return as<QAbstractButton>(w).text(); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<QAbstractButton>(w).setText(text); },
     // A button without a name has no handler to reach.
     .connect_events =
         [](QWidget& w, QObject& context, const RaiseEvent& raise) {
           if (w.objectName().isEmpty()) {
             return;
           }
           QObject::connect(&as<QAbstractButton>(w), &QAbstractButton::clicked, &context,
                            [raise] { raise(Event::Clicked, {}); });
         }},
    {.type = &QProgressBar::staticMetaObject,
     .position = [](QWidget& w) { return as<QProgressBar>(w).value(); },
     .set_position =
         [](QWidget& w, int position, FramePacer& pacer) {
           auto& bar = as<QProgressBar>(w);
           const int value =
               std::clamp(std::clamp(position, 0, 32767), bar.minimum(), bar.maximum());
           const bool changed = value != bar.value();
           if (changed) {
             // QProgressBar repaints at once when its percent changes; when this write
             // reaches the screen is the pacer's to decide.
             bar.setUpdatesEnabled(false);
             bar.setValue(value);
             bar.setUpdatesEnabled(true);  // marks the whole bar for painting
           }
           pacer.written(bar.window(), changed);
         }},
    {.type = &PictureBox::staticMetaObject,
     .create = make<PictureBox>,
     // A picture box shows a picture: the labels' plain-text rule is not its own.
     .loaded = [](QWidget&) {},
     .picture = [](QWidget& w) { return as<PictureBox>(w).picture(); },
     .set_picture = [](QWidget& w,
                       const QByteArray& image) { as<PictureBox>(w).set_picture(image); },
     .connect_events =
         [](QWidget& w, QObject& context, const RaiseEvent& raise) {
           auto* box = &as<PictureBox>(w);
           QObject::connect(box, &PictureBox::left_button_down, &context,
                            [raise](int x, int y, int modifiers) {
                              raise(Event::LeftButtonDown, {x, y, modifiers});
                            });
           QObject::connect(box, &PictureBox::right_button_down, &context,
                            [raise](int x, int y, int modifiers) {
                              raise(Event::RightButtonDown, {x, y, modifiers});
                            });
         }},
    {.type = &BrowserBox::staticMetaObject,
     .create = make<BrowserBox>,
     .text = [](QWidget& w) { return as<BrowserBox>(w).address(); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<BrowserBox>(w).set_address(text); },
     // It navigates only once the window's hosts are in place.
     .start = [](QWidget& w) { as<BrowserBox>(w).start(); }},
    {.type = &FileDialogBox::staticMetaObject,
     .create = make<FileDialogBox>,
     .text = [](QWidget& w) { return as<FileDialogBox>(w).file_name(); },
     .set_text = [](QWidget& w, const QString& text,
                    FramePacer&) { as<FileDialogBox>(w).set_file_name(text); },
     .run_dialog = run_file_dialog},
    // The pages, in template order, become the tabs.
    {.type = &TabControl::staticMetaObject,
     .create = make<TabControl>,
     .loaded = [](QWidget& w) { as<TabControl>(w).adopt_pages(); }},
    {.type = &TabPage::staticMetaObject, .create = make<TabPage>},
    {.type = &Timer::staticMetaObject, .create = make<Timer>},
};

// A class's name as a template writes it: without the namespace.
QLatin1StringView template_class_name(const QMetaObject& type) {
  const QLatin1StringView full(type.className());
  const qsizetype colons = full.lastIndexOf(QLatin1StringView("::"));
  return colons < 0 ? full : full.sliced(colons + 2);
}

}  // namespace

const ControlKind* kind_of_class(const QMetaObject& type) {
  for (const ControlKind& kind : KINDS) {
    if (kind.type == &type) {
      return &kind;
    }
  }
  return nullptr;
}

const ControlKind* kind_to_create(const QString& class_name) {
  for (const ControlKind& kind : KINDS) {
    if (kind.create != nullptr && template_class_name(*kind.type) == class_name) {
      return &kind;
    }
  }
  return nullptr;
}

}  // namespace sonivo::app
