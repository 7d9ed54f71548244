#include "app/flash/PreparedFlashPage.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <optional>

#include "app/controls/BoxPage.h"
#include "app/flash/FlashScheme.h"

namespace sonivo::app {
namespace {

// The settings of the boxes that play movies: the listening window's player box.
constexpr bool PREPARED_OFFLINE = true;
constexpr bool PREPARED_SILENT = true;
constexpr int PREPARED_TEXT_SIZE = 2;
// The title the hosting page takes once Ruffle has built its first instance.
const char* const READY_TITLE = "prepared";

struct Preparation {
  bool wanted = false;
  QPointer<QWebEnginePage> prepared;
  std::optional<bool> loaded;  // how the prepared page's load ended, once it has
  QPointer<QWebEnginePage> taken;
};

Preparation& preparation() {
  static Preparation state;
  return state;
}

void drop_prepared_page() {
  close_prepared_hosting();
  delete preparation().prepared.data();
  preparation().prepared.clear();
}

void start_preparing() {
  Preparation& state = preparation();
  if (!state.wanted || state.prepared || state.taken || !flash_player_available()) {
    return;
  }
  QWebEnginePage* page = new_box_page(PREPARED_OFFLINE, PREPARED_SILENT, PREPARED_TEXT_SIZE,
                                      QCoreApplication::instance());
  serve_flash_scheme(page->profile());
  page->setAudioMuted(true);
  state.prepared = page;
  state.loaded.reset();
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [page](bool ok) {
    if (preparation().prepared == page) {
      preparation().loaded = ok;
    }
  });
  // Ruffle started, the page has nothing to do until its movie comes: frozen, its blank
  // stage neither runs nor grows.
  QObject::connect(page, &QWebEnginePage::titleChanged, page, [page](const QString& title) {
    if (preparation().prepared == page && title == QLatin1String(READY_TITLE)) {
      page->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    }
  });
  // A prepared page whose renderer died would play nothing; it goes once its signal returned.
  QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page, [page] {
    if (preparation().prepared == page) {
      close_prepared_hosting();
      preparation().prepared.clear();
      page->deleteLater();
    }
  });
  page->load(open_prepared_hosting());
}

void hand_over_once_loaded(QWebEnginePage* page, const FlashHosting& hosting) {
  QObject::connect(
      page, &QWebEnginePage::loadFinished, page,
      [page, session = hosting.session, own_page = hosting.page](bool ok) {
        if (ok) {
          page->runJavaScript(hand_over_script(session));
        } else {
          page->load(own_page);
        }
      },
      Qt::SingleShotConnection);
}

}  // namespace

void prepare_flash_page() {
  preparation().wanted = true;
  start_preparing();
}

void stop_preparing_flash_page() {
  preparation().wanted = false;
  drop_prepared_page();
}

QWebEnginePage* take_prepared_flash_page(bool offline, bool silent, const FlashHosting& hosting) {
  Preparation& state = preparation();
  QWebEnginePage* page = state.prepared.data();
  if (!page || !is_box_page_for(page, offline, silent)) {
    return nullptr;
  }
  const std::optional<bool> loaded = state.loaded;
  state.prepared.clear();
  state.taken = page;
  page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
  // The next page is prepared once this one is gone: never two at once, never while it plays.
  QObject::connect(page, &QObject::destroyed, QCoreApplication::instance(),
                   [] { QTimer::singleShot(0, QCoreApplication::instance(), start_preparing); });
  if (!loaded) {
    hand_over_once_loaded(page, hosting);
  } else if (*loaded) {
    page->runJavaScript(hand_over_script(hosting.session));
  } else {
    page->load(hosting.page);
  }
  return page;
}

QWebEnginePage* prepared_flash_page_for_tests() {
  return preparation().prepared.data();
}

}  // namespace sonivo::app
