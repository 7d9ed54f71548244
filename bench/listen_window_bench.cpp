// 在线试听 with a Flash player against the same sound played by an HTML player page, in
// the same run. Each round resolves the sound page, waits as a user would before clicking
// 在线收听 (2 s unless told otherwise), and measures from the click: the time until the
// page turns audible and the time until the sound's request reaches its server, and the
// resident growth of the program's processes (this one and its QtWebEngineProcess
// children) once the page is audible. At the end it measures what a prepared, idle player
// page costs in resident memory. The pages come from loopback servers; the Flash movie is
// the tests' own (tests/preview/FlashMovie), the sound a 1 s MP3.
//   listen_window_bench [rounds, default 3] [ms from resolve to click, default 2000]
//   listen_window_bench soak [rounds, default 30]
//   (under xvfb-run)
// The soak resolves, listens and views the cover round after round in one run and prints
// the program's memory as it goes: it stays flat when nothing is kept from round to round.

#include <httplib.h>

#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/BrowserBox.h"
#include "app/flash/PreparedFlashPage.h"
#include "app/startup/RuntimeFiles.h"
#include "core/ControlNames.h"
#include "core/ResolvedSound.h"
#include "tests/preview/FlashMovie.h"
#include "tests/support/PlainServer.h"
#include "tests/support/gui/GuiTestSupport.h"
#include "text/Gbk.h"

namespace {

namespace main_window = sonivo::main_window;
namespace listen_window = sonivo::listen_window;

using Clock = std::chrono::steady_clock;
using namespace sonivo::testing::gui;

std::string read_binary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Kilobytes of this process and all its descendants: resident (VmRSS, which counts the
// pages the processes share once in each) and proportional (Pss, which splits them).
struct FamilyMemory {
  long resident_kb = 0;
  long proportional_kb = 0;
};

long field_kb(const std::string& path, const std::string& field) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) {
      return std::atol(line.c_str() + field.size());
    }
  }
  return 0;
}

FamilyMemory family_memory() {
  std::map<int, int> parent_of;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const int pid = entry.toInt(&number);
    if (number) {
      parent_of[pid] =
          static_cast<int>(field_kb("/proc/" + entry.toStdString() + "/status", "PPid:"));
    }
  }
  const int self = static_cast<int>(::getpid());
  FamilyMemory total;
  for (const auto& [pid, parent] : parent_of) {
    for (int p = pid; p > 1; p = parent_of.count(p) ? parent_of[p] : 0) {
      if (p == self) {
        const std::string proc = "/proc/" + std::to_string(pid);
        total.resident_kb += field_kb(proc + "/status", "VmRSS:");
        total.proportional_kb += field_kb(proc + "/smaps_rollup", "Pss:");
        break;
      }
    }
  }
  return total;
}

long family_resident_kb() {
  return family_memory().resident_kb;
}

class Servers {
 public:
  Servers() : movie_(sonivo::testing::sound_playing_movie()) {
    mp3_ = read_binary(std::string(SONIVO_TEST_DATA) + "/preview/tone-1s.mp3");
    player_.Get(
        "/plus/player.swf", [this](const httplib::Request& request, httplib::Response& response) {
          if (flash_) {
            response.set_content(movie_, "application/x-shockwave-flash");
          } else {
            response.set_content("<html><body style='margin:0'><audio autoplay src='" +
                                     request.get_param_value("url") + "'></audio></body></html>",
                                 "text/html");
          }
        });
    sound_.Get("/tone.mp3", [this](const httplib::Request&, httplib::Response& response) {
      requested_at_ = Clock::now().time_since_epoch().count();
      response.set_content(mp3_, "audio/mpeg");
    });
    player_port_ = player_.bind_to_any_port("127.0.0.1");
    sound_port_ = sound_.bind_to_any_port("127.0.0.1");
    threads_.emplace_back([this] { player_.listen_after_bind(); });
    threads_.emplace_back([this] { sound_.listen_after_bind(); });
  }
  ~Servers() {
    player_.stop();
    sound_.stop();
    for (std::thread& t : threads_) {
      t.join();
    }
  }
  void serve_flash(bool flash) { flash_ = flash; }
  std::string player_host() const { return "127.0.0.1:" + std::to_string(player_port_); }
  std::string sound_url() const {
    return "http://127.0.0.1:" + std::to_string(sound_port_) + "/tone.mp3";
  }
  void forget_request() { requested_at_ = 0; }
  Clock::time_point requested_at() const {
    return Clock::time_point(Clock::duration(requested_at_.load()));
  }
  bool requested() const { return requested_at_ != 0; }

 private:
  std::string movie_;
  std::string mp3_;
  std::atomic<bool> flash_{true};
  httplib::Server player_;
  httplib::Server sound_;
  int player_port_ = 0;
  int sound_port_ = 0;
  std::vector<std::thread> threads_;
  std::atomic<Clock::rep> requested_at_{0};
};

struct Round {
  double to_audible_ms = -1;
  double to_request_ms = -1;
  double growth_mb = -1;
};

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Lets the event loop run for `ms` as a user's pause would.
void pause_ms(int ms) {
  (void)run_until([] { return false; }, ms);
}

// The three players of a round: the reference, and the movie with and without a player
// page prepared while the user paused.
enum Player { HTML_PAGE, MOVIE_UNPREPARED, MOVIE_PREPARED, PLAYERS };
const char* const PLAYER_NAMES[PLAYERS] = {"HTML <audio> page", "movie, nothing prepared",
                                           "movie, page prepared"};

Round listen_once(Servers& servers, ToolkitRecorder& recorder, Player player,
                  int resolve_to_click_ms) {
  Round round;
  servers.serve_flash(player != HTML_PAGE);
  click(main_window::WINDOW, main_window::RESOLVE_BUTTON);
  if (player != MOVIE_PREPARED) {
    // As the program was before it prepared anything: the page starts with the click.
    sonivo::app::stop_preparing_flash_page();
  }
  pause_ms(resolve_to_click_ms);
  servers.forget_request();
  const long before_kb = family_resident_kb();
  Clock::time_point clicked;
  recorder.on_window_shown = [&](const std::string& window) {
    if (window != listen_window::WINDOW) {
      return;
    }
    auto* box = find_control_as<sonivo::app::BrowserBox>(listen_window::WINDOW,
                                                         listen_window::PLAYER_BROWSER);
    // The box may change its page when it meets the movie; ask it each time.
    if (!box || !run_until([&] { return box->page()->recentlyAudible(); }, 120000)) {
      std::fprintf(stderr, "no sound within two minutes\n");
      close_window(listen_window::WINDOW);
      return;
    }
    round.to_audible_ms = ms_between(clicked, Clock::now());
    round.growth_mb = static_cast<double>(family_resident_kb() - before_kb) / 1024.0;
    if (servers.requested()) {
      round.to_request_ms = ms_between(clicked, servers.requested_at());
    }
    close_window(listen_window::WINDOW);
  };
  clicked = Clock::now();
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);
  // Let the closed window's page and renderer go before the next round measures.
  pause_ms(1500);
  return round;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

// Memory of the idle program with a prepared player page against without one, each figure
// taken once the processes settled (Ruffle started, the page idle).
struct Cost {
  double resident_mb = 0;
  double proportional_mb = 0;
  double renderer_resident_mb = 0;      // the prepared page's own renderer process
  double renderer_proportional_mb = 0;  // (the rest of the growth is the program's)
};

Cost prepared_page_cost() {
  sonivo::app::stop_preparing_flash_page();
  pause_ms(5000);
  const FamilyMemory without = family_memory();
  sonivo::app::prepare_flash_page();
  pause_ms(5000);
  const FamilyMemory with = family_memory();
  Cost cost{static_cast<double>(with.resident_kb - without.resident_kb) / 1024.0,
            static_cast<double>(with.proportional_kb - without.proportional_kb) / 1024.0};
  if (QWebEnginePage* page = sonivo::app::prepared_flash_page_for_tests()) {
    const std::string proc = "/proc/" + std::to_string(page->renderProcessPid());
    cost.renderer_resident_mb = static_cast<double>(field_kb(proc + "/status", "VmRSS:")) / 1024.0;
    cost.renderer_proportional_mb =
        static_cast<double>(field_kb(proc + "/smaps_rollup", "Pss:")) / 1024.0;
  }
  return cost;
}

// What a preparation takes of the GUI thread, as a preparation at start-up would take it
// from the first seconds of the main window: the longest wait of a 10 ms timer over the 3 s
// after the preparation starts (or over 3 s without one), in milliseconds.
double longest_tick_gap_ms(bool preparing) {
  sonivo::app::stop_preparing_flash_page();
  pause_ms(3000);
  double longest = 0;
  Clock::time_point last = Clock::now();
  QTimer ticks;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, ms_between(last, now));
    last = now;
  });
  ticks.start(10);
  if (preparing) {
    sonivo::app::prepare_flash_page();
  }
  pause_ms(3000);
  return longest;
}

// One round of a user's session: resolve, listen until the sound plays, view the cover.
void soak_round(ToolkitRecorder& recorder) {
  click(main_window::WINDOW, main_window::RESOLVE_BUTTON);
  pause_ms(1000);
  recorder.on_window_shown = [](const std::string& window) {
    if (window == listen_window::WINDOW) {
      auto* box = find_control_as<sonivo::app::BrowserBox>(listen_window::WINDOW,
                                                           listen_window::PLAYER_BROWSER);
      (void)run_until([&] { return box && box->page()->recentlyAudible(); }, 20000);
    } else if (window == sonivo::cover_window::WINDOW) {
      pause_ms(300);
    }
    close_window(window);
  };
  click(main_window::WINDOW, main_window::LISTEN_BUTTON);
  pause_ms(500);
  click(main_window::WINDOW, main_window::COVER_BUTTON);
  pause_ms(500);
  recorder.on_window_shown = nullptr;
}

int soak(ToolkitRecorder& recorder, int rounds) {
  std::printf("round   resident MB   proportional MB   (a player page prepared, idle)\n");
  for (int i = 1; i <= rounds; ++i) {
    soak_round(recorder);
    if (i == 1 || i % 10 == 0 || i == rounds) {
      pause_ms(3000);
      const FamilyMemory now = family_memory();
      std::printf("%5d   %11.0f   %15.0f\n", i, static_cast<double>(now.resident_kb) / 1024.0,
                  static_cast<double>(now.proportional_kb) / 1024.0);
      std::fflush(stdout);
    }
  }
  close_all_windows();
  return 0;
}

int main(int argc, char** argv) {
  const bool soaking = argc > 1 && std::string(argv[1]) == "soak";
  const int first = soaking ? 2 : 1;
  const int rounds = argc > first ? std::max(1, std::atoi(argv[first])) : (soaking ? 30 : 3);
  const int resolve_to_click_ms = !soaking && argc > 2 ? std::max(0, std::atoi(argv[2])) : 2000;
  sonivo::app::set_runtime_root_for_tests(QStringLiteral(SONIVO_APP_BUILD_DIR));
  Servers servers;
  setenv("SONIVO_PLAYER_HOST", servers.player_host().c_str(), 1);
  sonivo::testing::PlainServer pages;
  std::string page = read_binary(std::string(SONIVO_TEST_DATA) + "/sound_page.html");
  const std::string start = "book_radio\" data-url=\"";
  const std::size_t from = page.find(start) + start.size();
  page.replace(from, page.find("\">", from) - from, servers.sound_url());
  const std::string cover = "https://img.sonivo.example/cover/2019/05/8842_640x640.jpg";
  page.replace(page.find(cover), cover.size(), pages.url("/cover.gif"));
  pages.answer("/sound/1", sonivo::testing::html_page(page));
  pages.answer("/cover.gif", {read_binary(std::string(SONIVO_TEST_DATA) + "/preview/quadrants.gif"),
                              "image/gif"});

  ToolkitRecorder recorder;
  start_to_main_window();
  find_control_as<QLineEdit>(main_window::WINDOW, main_window::ADDRESS_BOX)
      ->setText(QString::fromStdString(pages.url("/sound/1")));
  if (soaking) {
    return soak(recorder, rounds);
  }

  std::vector<double> audible[PLAYERS], request[PLAYERS], growth[PLAYERS];
  for (int i = 0; i < rounds; ++i) {
    for (int player = 0; player < PLAYERS; ++player) {
      const Round round =
          listen_once(servers, recorder, static_cast<Player>(player), resolve_to_click_ms);
      audible[player].push_back(round.to_audible_ms);
      request[player].push_back(round.to_request_ms);
      growth[player].push_back(round.growth_mb);
    }
  }
  std::vector<double> resident_cost, proportional_cost, renderer_resident, renderer_proportional;
  for (int i = 0; i < 3; ++i) {
    const Cost cost = prepared_page_cost();
    resident_cost.push_back(cost.resident_mb);
    proportional_cost.push_back(cost.proportional_mb);
    renderer_resident.push_back(cost.renderer_resident_mb);
    renderer_proportional.push_back(cost.renderer_proportional_mb);
  }
  std::printf("median of %d rounds, click %d ms after the resolve; (ratio to the HTML page)\n",
              rounds, resolve_to_click_ms);
  std::printf("%-26s", "");
  for (const char* name : PLAYER_NAMES) {
    std::printf("%-26s", name);
  }
  const auto row = [&](const char* what, const std::vector<double>* values, const char* unit) {
    std::printf("\n%-26s", what);
    for (int player = 0; player < PLAYERS; ++player) {
      std::printf("%6.0f %s (%4.1f)          ", median(values[player]), unit,
                  median(values[player]) / median(values[HTML_PAGE]));
    }
  };
  row("click to audible", audible, "ms");
  row("click to sound request", request, "ms");
  row("resident growth, audible", growth, "MB");
  std::printf("\nprepared idle player page: %.0f MB resident, %.0f MB proportional (median of 3)\n",
              median(resident_cost), median(proportional_cost));
  std::printf("  of which its renderer process: %.0f MB resident, %.0f MB proportional\n",
              median(renderer_resident), median(renderer_proportional));
  std::vector<double> gap_idle, gap_preparing;
  for (int i = 0; i < 3; ++i) {
    gap_idle.push_back(longest_tick_gap_ms(false));
    gap_preparing.push_back(longest_tick_gap_ms(true));
  }
  std::printf(
      "longest wait of a 10 ms timer over 3 s: %.0f ms idle, %.0f ms while a page is "
      "prepared (median of 3)\n",
      median(gap_idle), median(gap_preparing));
  recorder.on_window_shown = nullptr;
  close_all_windows();
  return 0;
}
