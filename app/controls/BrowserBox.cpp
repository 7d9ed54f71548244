#include "app/controls/BrowserBox.h"

#include <utility>

#include <QPointer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "app/controls/BoxPage.h"
#include "app/flash/FlashScheme.h"
#include "app/flash/MovieRequests.h"
#include "app/flash/PreparedFlashPage.h"

namespace sonivo::app {
namespace {

bool is_movie_start(const std::string& body) {
  const std::string start = body.substr(0, 3);
  return start == "FWS" || start == "CWS" || start == "ZWS";
}

}  // namespace

BrowserBox::BrowserBox(QWidget* parent) : QWebEngineView(parent) {
  renew_page();
}

BrowserBox::~BrowserBox() {
  end_movie_probe();
  end_flash_hosting();
}

void BrowserBox::renew_page() {
  QWebEngineProfile* profile = box_profile(offline_);
  serve_flash_scheme(profile);
  disconnect(downloads_);
  downloads_ = connect(profile, &QWebEngineProfile::downloadRequested, this,
                       &BrowserBox::download_requested);
  end_movie_probe();
  end_flash_hosting();
  QWebEnginePage* old = page_;
  page_ = new_box_page(offline_, silent_, text_size_, this);
  setPage(page_);
  delete old;
  if (started_) {
    navigate();
  }
}

void BrowserBox::set_address(const QString& address) {
  address_ = address;
  if (started_) {
    navigate();
  }
}

void BrowserBox::set_text_size(int size) {
  text_size_ = qBound(0, size, 4);
  set_box_text_size(page_, text_size_);
}

void BrowserBox::set_offline(bool offline) {
  if (offline == offline_) {
    return;
  }
  offline_ = offline;
  renew_page();
}

void BrowserBox::set_silent(bool silent) {
  if (silent == silent_) {
    return;
  }
  silent_ = silent;
  renew_page();
}

void BrowserBox::start() {
  if (started_) {
    return;
  }
  started_ = true;
  navigate();
}

void BrowserBox::navigate() {
  end_movie_probe();
  end_flash_hosting();
  if (address_.isEmpty()) {
    return;
  }
  load(QUrl(address_, QUrl::TolerantMode));
}

// The profile is shared by every box; each box takes only its own page's downloads. A box
// offers no downloads at all, so every one is cancelled.
void BrowserBox::download_requested(QWebEngineDownloadRequest* download) {
  if (download->page() != page_) {
    return;
  }
  const QUrl address = download->url();
  const bool flash_type =
      download->mimeType().compare(QLatin1String("application/x-shockwave-flash"),
                                   Qt::CaseInsensitive) == 0;
  download->cancel();
  if (flash_type) {
    show_movie(address);
  } else {
    look_for_movie_at(address);
  }
}

// A movie served under another type is known by its first three bytes, read anew by the
// program (the browser keeps the cancelled download's bytes to itself).
void BrowserBox::look_for_movie_at(const QUrl& address) {
  end_movie_probe();
  webfetch::WebRequest request;
  request.url = address.toString(QUrl::FullyEncoded).toStdString();
  request.first_bytes_only = 3;
  QPointer<BrowserBox> box(this);
  movie_probe_ =
      MovieRequests::instance().start(request, [box, address](webfetch::WebAnswer answer) {
        if (!box) {
          return;
        }
        box->movie_probe_ = 0;
        if (answer.transferred && is_movie_start(answer.body)) {
          box->show_movie(address);
        }
      });
}

void BrowserBox::end_movie_probe() {
  if (movie_probe_ != 0) {
    MovieRequests::instance().cancel(movie_probe_);
    movie_probe_ = 0;
  }
}

void BrowserBox::end_flash_hosting() {
  if (!flash_session_.isEmpty()) {
    close_flash_hosting(flash_session_);
    flash_session_.clear();
  }
}

void BrowserBox::show_movie(const QUrl& movie) {
  end_flash_hosting();
  if (!flash_player_available()) {
    page_->setHtml(flash_unavailable_html());
    return;
  }
  const FlashHosting hosting = open_flash_hosting(movie);
  flash_session_ = hosting.session;
  if (!take_prepared_page(hosting)) {
    page_->load(hosting.page);
  }
}

// A page prepared ahead has Ruffle started already; the box's own page, which met the movie,
// goes once the signal that brought the movie has returned.
bool BrowserBox::take_prepared_page(const FlashHosting& hosting) {
  QWebEnginePage* prepared = take_prepared_flash_page(offline_, silent_, hosting);
  if (!prepared) {
    return false;
  }
  prepared->setParent(this);
  set_box_text_size(prepared, text_size_);
  prepared->setAudioMuted(page_->isAudioMuted());
  QWebEnginePage* old = std::exchange(page_, prepared);
  setPage(page_);
  old->deleteLater();
  return true;
}

// Hidden with its window (closed, a window destroyed a moment later), the box falls
// silent at once; hidden on a tab page that is not shown, it plays on.
void BrowserBox::hideEvent(QHideEvent* event) {
  if (!window()->isVisible()) {
    page_->setAudioMuted(true);
  }
  QWebEngineView::hideEvent(event);
}

void BrowserBox::showEvent(QShowEvent* event) {
  page_->setAudioMuted(false);
  QWebEngineView::showEvent(event);
}

}  // namespace sonivo::app
