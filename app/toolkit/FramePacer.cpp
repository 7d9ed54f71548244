/*
 * Paces screen flushes for controls whose values are written at once. written() records each
 * changed window in pending_, notes when the first unflushed change happened and takes the frame
 * length of that window's screen. It flushes only once that change is a frame old and the spacing
 * since the last flush has passed. while_waiting() and flush_pending() share the same pending list
 * and last-flush tick, so the last flush from any path sets the spacing for all three.
 */
#include "app/toolkit/FramePacer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/toolkit/PutOnScreen.h"
#include "platform/clock/Clock.h"

namespace sonivo::app {

uint32_t frame_interval_ms(const QWidget* window) {
  const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  double rate = screen ? screen->refreshRate() : 0;
  // Virtual screens may report 0 or made-up rates.
  if (!(rate >= 20 && rate <= 1000)) {
    rate = 60;
  }
  // Rounded up so a frame is never short: 60 Hz gives 1000/60 = 16.67, so 17 ms; 144 Hz gives
  // 6.94, so 7 ms.
  return static_cast<uint32_t>(std::ceil(1000.0 / rate));
}

uint32_t FramePacer::spacing_ms() const {
  // A flush that took 5 ms gives 5 × 19 = 95 ms, which outweighs a 17 ms frame; a flush under a
  // millisecond leaves the frame.
  return std::max(frame_ms_, last_flush_cost_ * FLUSH_SPACING);
}

// Tick differences wrap, as the platform's tick count does.
bool FramePacer::frame_passed_since_last_flush(uint32_t now) const {
  // Unsigned subtraction gives the right gap even after the tick count wraps past zero; with no
  // flush yet, any time counts as passed.
  return !last_flush_ || now - *last_flush_ >= spacing_ms();
}

void FramePacer::written(QWidget* window, bool changed) {
  const uint32_t now = clock::tick_count();
  if (changed && window) {
    if (pending_.empty()) {
      pending_since_ = now;
      // The frame length is taken only when the pending list starts, from the first window changed
      // since the last flush.
      frame_ms_ = frame_interval_ms(window);
    }
    if (std::find(pending_.begin(), pending_.end(), window) == pending_.end()) {
      pending_.emplace_back(window);
    }
  }
  if (!pending_.empty() && now - pending_since_ >= frame_ms_ &&
      frame_passed_since_last_flush(now)) {
    flush_pending();
  }
}

int FramePacer::while_waiting() {
  if (pending_.empty()) {
    return -1;
  }
  const uint32_t now = clock::tick_count();
  if (frame_passed_since_last_flush(now)) {
    flush_pending();
    return -1;
  }
  // The frame has not passed here, so this is what remains of the spacing since the end of the
  // last flush, always above zero.
  return static_cast<int>(spacing_ms() - (now - *last_flush_));
}

void FramePacer::flush_pending() {
  if (pending_.empty()) {
    return;
  }
  const uint32_t start = clock::tick_count();
  const std::vector<QPointer<QWidget>> windows = std::move(pending_);
  // A moved-from vector is valid but unspecified, so it is cleared to be sure the list starts
  // empty.
  pending_.clear();
  for (const QPointer<QWidget>& window : windows) {
    if (window) {
      put_on_screen(window);
    }
  }
  ++flushes_;
  // Measured from the flush's end: a flush slower than a frame must not make the next
  // write flush again at once.
  last_flush_ = clock::tick_count();
  last_flush_cost_ = *last_flush_ - start;
}

void FramePacer::forget() {
  pending_.clear();
  last_flush_.reset();
  last_flush_cost_ = 0;
}

}  // namespace sonivo::app
