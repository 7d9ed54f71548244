#pragma once
// The one fetcher of the program's Flash movies (platform/webfetch), driven by the Qt
// event loop: socket notifiers for the sockets libcurl names, a single-shot timer for the
// time-outs it asks for. Everything runs on the GUI thread and nothing waits: an answer
// arrives as a callback from the loop. The sessions of the hosted movies (the sandbox
// that judges their requests) live here too, with the movie each hosts, and end before
// the fetcher does.

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include <QString>

#include "platform/webfetch/WebFetch.h"
#include "sandbox/MovieSession.h"

class QSocketNotifier;

namespace sonivo::app {

class MovieRequests : public QObject, public webfetch::EventLoopHooks {
 public:
  static MovieRequests& instance();

  // As WebFetcher::start and cancel.
  int start(const webfetch::WebRequest& request, webfetch::WebFetcher::Done done);
  void cancel(int id);

  // A session named `name` for the movie at `movie`; false when the name is taken.
  bool open_session(const QString& name, const QString& movie);
  // Null when no session of that name is open.
  sandbox::MovieSession* session(const QString& name);
  // The movie of the session named `name`; empty when none is open.
  QString movie_of(const QString& name) const;
  void close_session(const QString& name);
  // How many sessions are open (tests: every box that went took its session along).
  std::size_t session_count() const { return sessions_.size(); }

 private:
  MovieRequests();
  void watch_socket(int socket, bool for_reading, bool for_writing) override;
  void arm_timer(long milliseconds) override;

  struct Notifiers {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
  };
  std::map<int, Notifiers> notifiers_;
  QTimer timer_;
  std::unique_ptr<webfetch::WebFetcher> fetcher_;
  struct Hosted {
    QString movie;
    std::unique_ptr<sandbox::MovieSession> session;
  };
  std::map<QString, Hosted> sessions_;
};

}  // namespace sonivo::app
