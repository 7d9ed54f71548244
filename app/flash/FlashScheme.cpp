#include "app/flash/FlashScheme.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <algorithm>
#include <deque>
#include <utility>

#include "app/flash/MovieRequests.h"
#include "app/startup/RuntimeFiles.h"
#include "sandbox/MovieSession.h"

static void register_flash_resources() {
  Q_INIT_RESOURCE(flash);
}

namespace sonivo::app {
namespace {

const QByteArray SCHEME = QByteArrayLiteral("sonivo-flash");
const QString HOST = QStringLiteral("player");
const QString NOT_FROM_HOSTING_PAGE = QStringLiteral("not-from-hosting-page");
const QString NO_SESSION = QStringLiteral("no-session");

std::function<void(const QString&, const QString&)>& request_observer() {
  static std::function<void(const QString&, const QString&)> observer;
  return observer;
}

void tell_observer(const QString& address, const QString& refusal) {
  if (request_observer()) {
    request_observer()(address, refusal);
  }
}

QString query_value(const QUrlQuery& query, const char* key) {
  return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

QByteArray resource_text(const QString& name) {
  QFile file(QStringLiteral(":/flash/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A text as a script literal; "</" is broken up so the text cannot end the script element
// it stands in.
QByteArray script_string(const QString& text) {
  QByteArray literal =
      QJsonDocument::fromVariant(QVariantList{text}).toJson(QJsonDocument::Compact);
  literal = literal.mid(1, literal.size() - 2);
  return literal.replace("</", "<\\/");
}

// A page without a session is a prepared one: it has no movie until it is handed one.
QByteArray hosting_page(const QString& session, const QString& movie) {
  QByteArray page = resource_text(QStringLiteral("host.html"));
  page.replace("@FETCH_OVER_XHR@", resource_text(QStringLiteral("fetch-over-xhr.js")));
  page.replace("@SESSION@", session.isEmpty() ? QByteArrayLiteral("null") : script_string(session));
  page.replace("@MOVIE@", session.isEmpty() ? QByteArrayLiteral("null") : script_string(movie));
  return page;
}

// The one prepared page still to be served; a name is served once.
QString& prepared_page_name() {
  static QString name;
  return name;
}

// Names of prepared pages the program dropped before they were served. The navigation of
// such a page may still reach the scheme after the page is gone; it ends without a report,
// as the program's own leftover and no page's request. The last few are enough.
std::deque<QString>& dropped_page_names() {
  static std::deque<QString> names;
  return names;
}

void drop_prepared_page_name() {
  if (prepared_page_name().isEmpty()) {
    return;
  }
  dropped_page_names().push_back(std::exchange(prepared_page_name(), QString()));
  if (dropped_page_names().size() > 8) {
    dropped_page_names().pop_front();
  }
}

bool was_dropped(const QString& name) {
  const auto found = std::find(dropped_page_names().begin(), dropped_page_names().end(), name);
  if (found == dropped_page_names().end()) {
    return false;
  }
  dropped_page_names().erase(found);
  return true;
}

QByteArray type_of_runtime_file(const QString& name) {
  if (name.endsWith(QLatin1String(".wasm"))) {
    return QByteArrayLiteral("application/wasm");
  }
  if (name.endsWith(QLatin1String(".js"))) {
    return QByteArrayLiteral("text/javascript");
  }
  return QByteArrayLiteral("text/plain");
}

void reply_with(QWebEngineUrlRequestJob* job, const QByteArray& type, const QByteArray& body) {
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(type, buffer);
}

// The initiator is the browser's own record of which origin asked, whatever the page says.
bool from_hosting_page(const QWebEngineUrlRequestJob* job) {
  return is_hosting_page_origin(job->initiator());
}

// The header lines the movie set itself, as the hosting page lists them.
std::vector<std::string> movie_header_lines(const QString& listed) {
  std::vector<std::string> lines;
  for (const QJsonValue& line : QJsonDocument::fromJson(listed.toUtf8()).array()) {
    lines.push_back(line.toString().toStdString());
  }
  return lines;
}

class FlashSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    if (url.host() != HOST) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    } else if (path == QLatin1String("/host.html")) {
      serve_hosting_page(job, QUrlQuery(url));
    } else if (!from_hosting_page(job)) {
      refuse(job, url.toString(), NOT_FROM_HOSTING_PAGE);
    } else if (path.startsWith(QLatin1String("/ruffle/"))) {
      serve_runtime_file(job, path.mid(int(qstrlen("/ruffle/"))));
    } else if (path == QLatin1String("/fetch")) {
      relay(job, QUrlQuery(url));
    } else {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
  }

 private:
  static void refuse(QWebEngineUrlRequestJob* job, const QString& address, const QString& refusal) {
    tell_observer(address, refusal);
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
  }

  // Only for the box's own navigation, which has no initiator: a page that links, frames
  // or fetches the hosting page is some origin's request.
  static void serve_hosting_page(QWebEngineUrlRequestJob* job, const QUrlQuery& query) {
    const QString address = job->requestUrl().toString();
    if (!job->initiator().isEmpty()) {
      refuse(job, address, NOT_FROM_HOSTING_PAGE);
      return;
    }
    const QString prepared = query_value(query, "p");
    if (!prepared.isEmpty() && prepared == prepared_page_name()) {
      prepared_page_name().clear();
      reply_with(job, QByteArrayLiteral("text/html"), hosting_page(QString(), QString()));
      return;
    }
    if (!prepared.isEmpty() && was_dropped(prepared)) {
      job->fail(QWebEngineUrlRequestJob::RequestAborted);
      return;
    }
    const QString session = query_value(query, "s");
    if (!MovieRequests::instance().session(session)) {
      refuse(job, address, NO_SESSION);
      return;
    }
    reply_with(job, QByteArrayLiteral("text/html"),
               hosting_page(session, MovieRequests::instance().movie_of(session)));
  }

  // Plain file names of Ruffle's folder only: nothing above or beside it.
  static void serve_runtime_file(QWebEngineUrlRequestJob* job, const QString& name) {
    const QString folder = runtime_path(QStringLiteral("ruffle"));
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')) ||
        name.startsWith(QLatin1Char('.'))) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // Read by the browser straight from the file, which lives as long as the request.
    auto* file = new QFile(QDir(folder).filePath(name), job);
    if (!file->open(QIODevice::ReadOnly)) {
      delete file;
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    job->reply(type_of_runtime_file(name), file);
  }

  // A request of the movie, answered when the sandbox has judged it and the transfer
  // ended; the page goes on meanwhile. A refusal, or an answer other than 2xx, fails the
  // request as a plug-in's load failed, with nothing of the answer.
  static void relay(QWebEngineUrlRequestJob* job, const QUrlQuery& query) {
    const QString address = query_value(query, "u");
    const QString key = query_value(query, "s");
    sandbox::MovieSession* session = MovieRequests::instance().session(key);
    if (!session) {
      refuse(job, address, NO_SESSION);
      return;
    }
    sandbox::MovieRequest request;
    request.url = address.toStdString();
    request.method = query_value(query, "m").toStdString();
    request.is_movie = query_value(query, "k") == QLatin1String("movie");
    if (request.method == "POST") {
      request.content_type = query_value(query, "t").toStdString();
      request.body = QByteArray::fromBase64(query_value(query, "b").toLatin1()).toStdString();
    }
    request.header_lines = movie_header_lines(query_value(query, "h"));
    QPointer<QWebEngineUrlRequestJob> alive(job);
    const int id = session->relay(request, [alive, address](sandbox::Relayed relayed) {
      tell_observer(address, QString::fromLatin1(sandbox::refusal_name(relayed.refusal)));
      if (!alive) {
        return;
      }
      const webfetch::WebAnswer& answer = relayed.answer;
      if (relayed.refusal != sandbox::Refusal::None) {
        alive->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
      }
      if (!answer.transferred || answer.status < 200 || answer.status > 299) {
        alive->fail(QWebEngineUrlRequestJob::RequestFailed);
        return;
      }
      const QByteArray type = answer.content_type.empty()
                                  ? QByteArrayLiteral("application/octet-stream")
                                  : QByteArray::fromStdString(answer.content_type);
      reply_with(alive, type, QByteArray::fromStdString(answer.body));
    });
    // A page closed or reloaded drops its requests; so does the transfer. The session
    // goes with the box, so it is looked up again.
    QObject::connect(job, &QObject::destroyed, &MovieRequests::instance(), [key, id] {
      if (sandbox::MovieSession* open = MovieRequests::instance().session(key)) {
        open->cancel(id);
      }
    });
  }
};

FlashSchemeHandler& scheme_handler() {
  static auto* handler = new FlashSchemeHandler(QCoreApplication::instance());
  return *handler;
}

QString random_session_name() {
  return QString::number(QRandomGenerator::system()->generate64(), 16) +
         QString::number(QRandomGenerator::system()->generate64(), 16);
}

QUrl hosting_page_address(const char* key, const QString& value) {
  QUrl url;
  url.setScheme(QString::fromLatin1(SCHEME));
  url.setHost(HOST);
  url.setPath(QStringLiteral("/host.html"));
  QUrlQuery query;
  query.addQueryItem(QString::fromLatin1(key), value);
  url.setQuery(query);
  return url;
}

}  // namespace

void register_flash_scheme() {
  register_flash_resources();
  if (QWebEngineUrlScheme::schemeByName(SCHEME).name() == SCHEME) {
    return;
  }
  QWebEngineUrlScheme scheme(SCHEME);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so the page may use what browsers keep for secure origins (WebAssembly's
  // streaming compile among them); local access stays off: a page of this scheme reaches
  // no file.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void serve_flash_scheme(QWebEngineProfile* profile) {
  if (!profile->urlSchemeHandler(SCHEME)) {
    profile->installUrlSchemeHandler(SCHEME, &scheme_handler());
  }
}

FlashHosting open_flash_hosting(const QUrl& movie) {
  QString session = random_session_name();
  while (!MovieRequests::instance().open_session(session, movie.toString(QUrl::FullyEncoded))) {
    session = random_session_name();
  }
  return {session, hosting_page_address("s", session)};
}

QUrl open_prepared_hosting() {
  drop_prepared_page_name();
  prepared_page_name() = random_session_name();
  return hosting_page_address("p", prepared_page_name());
}

void close_prepared_hosting() {
  drop_prepared_page_name();
}

QString hand_over_script(const QString& session) {
  return QStringLiteral("SONIVO_HOSTING.hand_over(%1, %2);")
      .arg(QString::fromUtf8(script_string(session)),
           QString::fromUtf8(script_string(MovieRequests::instance().movie_of(session))));
}

void close_flash_hosting(const QString& session) {
  MovieRequests::instance().close_session(session);
}

bool is_hosting_page_origin(const QUrl& initiator) {
  return initiator.scheme() == QString::fromLatin1(SCHEME) && initiator.host() == HOST &&
         initiator.path().isEmpty() && initiator.port() == -1;
}

bool flash_player_available() {
  return !runtime_path(QStringLiteral("ruffle/ruffle.js")).isEmpty();
}

QString flash_unavailable_html() {
  return QStringLiteral(
             "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
             "<body style=\"margin:4px;font-size:12px\">%1</body></html>")
      .arg(QString::fromUtf8("无法播放 Flash 内容"));
}

std::function<void(const QString&, const QString&)> set_movie_request_observer_for_tests(
    std::function<void(const QString&, const QString&)> observer) {
  return std::exchange(request_observer(), std::move(observer));
}

}  // namespace sonivo::app
