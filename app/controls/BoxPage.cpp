/*
 * Makes and recognises the pages of browser boxes. box_profile picks the shared off-the-record
 * profile or the default one. new_box_page builds a plain or silent page on that profile, with the
 * box's text size and sound that may start without a click. is_box_page_for checks a page against
 * those settings by its profile and its class. Silent pages pass their console messages only to
 * the observer that tests install.
 */
#include "app/controls/BoxPage.h"

#include <utility>

#include <QCoreApplication>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace sonivo::app {
namespace {

// A function-local static, so the observer exists before any page logs and stays empty until a
// test sets one.
std::function<void(const QString&)>& console_observer() {
  static std::function<void(const QString&)> observer;
  return observer;
}

// Indexed by the box text size 0..4; set_box_text_size clamps first, so a size of 7 reads index 4
// (22) and -1 reads index 0 (12).
constexpr int FONT_SIZE_OF_TEXT_SIZE[] = {12, 14, 16, 19, 22};

class SilentPage : public QWebEnginePage {
 public:
  SilentPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::certificateError,
            [](QWebEngineCertificateError error) { error.rejectCertificate(); });
    connect(this, &QWebEnginePage::featurePermissionRequested,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
  }

 protected:
  // Each override answers without a dialog: alerts vanish, confirm and prompt read as cancelled,
  // and file choosers return no file.
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                const QString&) override {
    if (console_observer()) {
      console_observer()(message);
    }
  }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }
};

QWebEngineProfile* offline_profile() {
  // Created without a storage name, a profile is off the record.
  static QWebEngineProfile* profile = new QWebEngineProfile(QCoreApplication::instance());
  return profile;
}

}  // namespace

QWebEngineProfile* box_profile(bool offline) {
  return offline ? offline_profile() : QWebEngineProfile::defaultProfile();
}

QWebEnginePage* new_box_page(bool offline, bool silent, int text_size, QObject* parent) {
  QWebEngineProfile* profile = box_profile(offline);
  QWebEnginePage* page =
      silent ? new SilentPage(profile, parent) : new QWebEnginePage(profile, parent);
  set_box_text_size(page, text_size);
  // A player starts its sound by itself, as the plug-in did, without waiting for a click.
  page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  return page;
}

bool is_box_page_for(const QWebEnginePage* page, bool offline, bool silent) {
  // A silent page is told by its class, so a prepared page matches only if it too came from
  // new_box_page.
  return page->profile() == box_profile(offline) &&
         (dynamic_cast<const SilentPage*>(page) != nullptr) == silent;
}

void set_box_text_size(QWebEnginePage* page, int text_size) {
  page->settings()->setFontSize(QWebEngineSettings::DefaultFontSize,
                                FONT_SIZE_OF_TEXT_SIZE[qBound(0, text_size, 4)]);
}

std::function<void(const QString&)> set_box_console_observer_for_tests(
    std::function<void(const QString&)> observer) {
  return std::exchange(console_observer(), std::move(observer));
}

}  // namespace sonivo::app
