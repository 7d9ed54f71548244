/*
 * Reads each window template into memory by name, then builds windows from those bytes on request.
 * A QUiLoader subclass makes each control the template names, using a control kind's entry where
 * one exists and Qt's own classes otherwise. It flags any template class that nothing makes, so
 * the build is rejected. Once built, each control's `loaded` operation runs, and the window gets
 * its frame flags and a fixed client size. read_templates must run before create_window, which
 * finds nothing until it has.
 */
#include "app/toolkit/TemplateLoader.h"

#include <QBuffer>
#include <QFile>
#include <QUiLoader>
#include <utility>

#include "app/controls/SonivoWindow.h"
#include "app/toolkit/ControlKinds.h"

namespace sonivo::app {
namespace {

// The folder is a function-local static so set_template_folder can replace it before
// read_templates runs, whatever the order of static initialisation.
QString& template_folder() {
  static QString folder = QStringLiteral(":/templates/");
  return folder;
}

// Maps a template name to the raw .ui bytes. read_templates fills it and create_window reads it.
std::map<std::string, QByteArray>& templates() {
  static std::map<std::string, QByteArray> data;
  return data;
}

// Makes each control a template names through its kind's entry; Qt's own classes are
// made as QUiLoader makes them. A class the template declares as its own that no entry
// makes fails the load: the form builder would otherwise make its base class in silence.
class TemplateLoader : public QUiLoader {
 public:
  // Nothing is thrown on an unknown class. The widget is still built through QUiLoader, so the
  // whole load finishes, and create_window rejects the window afterwards through unknown_class().
  QWidget* createWidget(const QString& class_name, QWidget* parent, const QString& name) override {
    if (const ControlKind* kind = kind_to_create(class_name)) {
      QWidget* widget = kind->create(parent);
      widget->setObjectName(name);
      return widget;
    }
    if (!qt_classes().contains(class_name)) {
      qWarning("template control %s: no control kind makes class %s", qUtf8Printable(name),
               qUtf8Printable(class_name));
      unknown_class_ = true;
    }
    return QUiLoader::createWidget(class_name, parent, name);
  }

  bool unknown_class() const { return unknown_class_; }

 private:
  const QStringList& qt_classes() {
    // availableWidgets() is called once and shared by every loader instance, since each
    // create_window makes a fresh loader.
    static const QStringList classes = availableWidgets();
    return classes;
  }

  bool unknown_class_ = false;
};

void apply_frame(SonivoWindow* window) {
  // The outer size comes from the template's geometry, frame included, before any flags are
  // changed.
  const QSize outer = window->size();
  // CustomizeWindowHint turns off the platform's default buttons, so only the close button and
  // whichever of minimize and maximize the window asks for appear.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (window->minimize_button()) {
    flags |= Qt::WindowMinimizeButtonHint;
  }
  if (window->maximize_button()) {
    flags |= Qt::WindowMaximizeButtonHint;
  }
  window->setWindowFlags(flags);
  // For example, a template of 406 by 328 gives a fixed client area of 400 by 300, since
  // WINDOW_FRAME is 6 by 28.
  window->setFixedSize(outer - WINDOW_FRAME);
}

}  // namespace

QString set_template_folder(QString folder) {
  return std::exchange(template_folder(), std::move(folder));
}

bool read_templates() {
  // On a failed read the function returns at once. The templates read before that point stay in
  // the map.
  templates().clear();
  for (const char* name : TEMPLATE_NAMES) {
    QFile file(template_folder() + QLatin1String(name) + QStringLiteral(".ui"));
    if (!file.open(QIODevice::ReadOnly)) {
      return false;
    }
    QByteArray data = file.readAll();
    // An empty file counts as unreadable, the same as one that will not open.
    if (data.isEmpty()) {
      return false;
    }
    templates()[name] = std::move(data);
  }
  return true;
}

SonivoWindow* create_window(const std::string& name) {
  const auto found = templates().find(name);
  if (found == templates().end()) {
    return nullptr;
  }
  // The bytes are copied so that QBuffer reads a local array and the stored template stays
  // untouched.
  QByteArray data = found->second;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  TemplateLoader loader;
  QWidget* root = loader.load(&buffer, nullptr);
  auto* window = qobject_cast<SonivoWindow*>(root);
  // A root that is null or not a SonivoWindow, or any unmade class, discards the whole tree.
  // Deleting a null root does nothing.
  if (!window || loader.unknown_class()) {
    delete root;
    return nullptr;
  }
  // `loaded` runs only after the whole tree exists, so a kind's operation can rely on its sibling
  // controls being there.
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (const auto loaded = control_operation(*control, &ControlKind::loaded)) {
      loaded(*control);
    }
  }
  apply_frame(window);
  return window;
}

}  // namespace sonivo::app
