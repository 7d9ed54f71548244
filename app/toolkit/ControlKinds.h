#pragma once
// Everything the adapter does with each kind of control, one entry a kind
// (ControlKinds.cpp): how a template makes it, what is set right once its window is built,
// and what the window services do with it. A widget is served by the entry of its own
// class and, for what that entry leaves out, by the entry of the nearest class it derives
// from: TransparentLabel says only how its text is written and reads as any QLabel,
// PictureBox adds its picture and its mouse events to a QLabel. So the order of the table
// means nothing, and a kind new to the templates is one entry (docs/RECIPES.md).

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/WindowServices.h"

namespace sonivo::app {

class FramePacer;

// Raises one of a control's events with its arguments.
using RaiseEvent = std::function<void(Event, const EventArgs&)>;

struct ControlKind {
  const QMetaObject* type = nullptr;
  // Makes the control where a template names its class. Every class a template declares
  // as its own (<customwidget>) needs it: the template loader refuses the window rather
  // than let Qt's form builder quietly make the base class instead. Never taken from a
  // base class's entry.
  QWidget* (*create)(QWidget* parent) = nullptr;
  // Runs on each control once its template is built, all its children in place.
  void (*loaded)(QWidget& control) = nullptr;
  // Texts cross in the platform's form: line breaks as "\r\n".
  QString (*text)(QWidget& control) = nullptr;
  // A write whose screen update the pacer decides tells the pacer.
  void (*set_text)(QWidget& control, const QString& text, FramePacer& pacer) = nullptr;
  void (*append_text)(QWidget& control, const QString& text) = nullptr;
  int (*position)(QWidget& control) = nullptr;
  void (*set_position)(QWidget& control, int position, FramePacer& pacer) = nullptr;
  QByteArray (*picture)(QWidget& control) = nullptr;
  void (*set_picture)(QWidget& control, const QByteArray& image) = nullptr;
  // Connects the control's events to `raise` for as long as `context` lives.
  void (*connect_events)(QWidget& control, QObject& context, const RaiseEvent& raise) = nullptr;
  // Runs once the window that holds the control is in place, before it is first shown.
  void (*start)(QWidget& control) = nullptr;
  // Shows the dialog the control describes and keeps what the user chose; false when the
  // user cancelled. The pacer puts pending writes on the screen first.
  bool (*run_dialog)(QWidget& control, FramePacer& pacer) = nullptr;
};

// The entry of exactly this class; null when the table has none.
const ControlKind* kind_of_class(const QMetaObject& type);

// The entry that makes the controls a template names `class_name` (the class's name
// without its namespace); null when none does.
const ControlKind* kind_to_create(const QString& class_name);

// The operation `member` for `control`: its class's entry's, else that of the nearest base
// class whose entry has it; null when none has it.
template <typename Operation>
Operation control_operation(const QWidget& control, Operation ControlKind::*member) {
  for (const QMetaObject* type = control.metaObject(); type != nullptr; type = type->superClass()) {
    const ControlKind* kind = kind_of_class(*type);
    if (kind != nullptr && kind->*member != nullptr) {
      return kind->*member;
    }
  }
  return nullptr;
}

}  // namespace sonivo::app
