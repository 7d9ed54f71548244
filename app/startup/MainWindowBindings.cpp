#include "app/startup/MainWindowBindings.h"

#include "app/flash/PreparedFlashPage.h"
#include "app/startup/SkinSetup.h"
#include "core/ControlNames.h"
#include "core/Hosts.h"
#include "core/ResolvedSound.h"
#include "core/WindowServices.h"
#include "download/DownloadTab.h"
#include "preview/CoverWindow.h"
#include "preview/ListenWindow.h"
#include "resolve/ResolveSoundPage.h"

namespace sonivo {
namespace {

template <void (*handler)()>
void ignoring_args(const EventArgs&) {
  handler();
}

// A resolve that found an audio address makes a listen likely: the player is started off
// screen while the user reads the report, so that 在线收听 sounds at once. A resolve that
// found none lets it go again.
void resolve_and_prepare_player() {
  resolve_sound_page();
  if (resolved_sound().audio_link.empty()) {
    app::stop_preparing_flash_page();
  } else {
    app::prepare_flash_page();
  }
}

struct Binding {
  const ControlRef* control;
  Event event;
  void (*handler)(const EventArgs&);
};

// Nothing else is bound: not 取消, not 时钟1, no other event of the windows.
constexpr Binding BINDINGS[] = {
    {&main_window::ref::WINDOW, Event::Created, ignoring_args<tint_skin>},
    {&main_window::ref::BANNER, Event::LeftButtonDown, ignoring_args<open_feedback_page>},
    {&main_window::ref::RESOLVE_BUTTON, Event::Clicked, ignoring_args<resolve_and_prepare_player>},
    {&main_window::ref::LISTEN_BUTTON, Event::Clicked, ignoring_args<open_listen_window>},
    {&main_window::ref::COVER_BUTTON, Event::Clicked, ignoring_args<open_cover_window>},
    {&main_window::ref::FEEDBACK_BUTTON, Event::Clicked, ignoring_args<open_feedback_page>},
    {&main_window::ref::DOWNLOAD_BUTTON, Event::Clicked, ignoring_args<start_download>},
    {&listen_window::ref::WINDOW, Event::Created, ignoring_args<listen_window_created>},
    {&cover_window::ref::WINDOW, Event::Created, ignoring_args<cover_window_created>},
    {&cover_window::ref::PICTURE, Event::RightButtonDown, save_cover_picture},
};

}  // namespace

Text feedback_page_address() {
  return Text("http://") + maker_site_host() +
         Text("/sonivo-app-jiexi.html?frome=sonivo_jiexi_v1.2");
}

void open_feedback_page() {
  window_services().open_url(feedback_page_address());
}

void bind_window_events() {
  for (const Binding& binding : BINDINGS) {
    window_services().bind(*binding.control, binding.event, binding.handler);
  }
}

}  // namespace sonivo
