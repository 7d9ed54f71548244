/*
 * Writes the host-dependent window titles, address box and about link from core/Hosts.h into the
 * controls of the named window. Only the main window and the cover window get texts; any other
 * name does nothing.
 */
#include "app/toolkit/HostTexts.h"

#include "core/ControlNames.h"
#include "core/Hosts.h"
#include "core/WindowServices.h"
#include "text/Gbk.h"

namespace sonivo::app {

void apply_host_texts(const std::string& window) {
  WindowServices& services = window_services();
  if (window == main_window::WINDOW) {
    services.set_text(main_window::ref::WINDOW,
                      gbk("Sonivo音乐社区App 下载/外链 解析助手 - ") + site_label());
    // The address box starts on one sound page of the community host, the about browser on a page
    // of the maker's site.
    services.set_text(main_window::ref::ADDRESS_BOX,
                      Text("http://") + community_host() + Text("/sound/4752"));
    services.set_text(main_window::ref::ABOUT_BROWSER,
                      Text("http://") + maker_site_host() + Text("/a/jx.html"));
  } else if (window == cover_window::WINDOW) {
    services.set_text(cover_window::ref::WINDOW, gbk("图片展示 - ") + site_label() +
                                                     gbk(" [ 小贴士：右击图片即可保存到本地喔！]"));
  }
}

}  // namespace sonivo::app
