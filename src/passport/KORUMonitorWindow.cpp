/*
 * Builds the monitor window, a 320 by 44 window filled by a label, plus a repeating one-second
 * timer. On each tick the timer replaces the label text with statusText, which rereads the cache
 * service's stored cache information.
 */
#include "passport/KORUMonitorWindow.h"

#include "kit/foundation/Json.h"
#include "passport/KORUCacheService.h"

namespace koru {

namespace {

// A missing or null field prints as "(null)"; strings print bare and other values as JSON, so a
// numeric version 3 shows as 3.
std::string valueText(const kit::Value& record, const char* key) {
  auto found = record.find(key);
  if (found == record.end() || found->is_null()) return "(null)";
  return found->is_string() ? found->get<std::string>() : found->dump();
}

long integerValue(const kit::Value& value) { return kit::integerOf(value); }

}  // namespace

KORUMonitorWindow::KORUMonitorWindow() : kit::Window(kit::Rect(0, 0, 320, 44)) {
  setWindowLevel(kLevelStatusBar);
  setUserInteractionEnabled(false);
  monitorLabel_ = std::make_shared<kit::Label>(bounds());
  monitorLabel_->setTextColor(kit::Color::rgba(1, 0, 0));
  monitorLabel_->setBackgroundColor(kit::Color::black().withAlpha(0.6));
  monitorLabel_->setFont(kit::Font::boldSystem(12));
  monitorLabel_->setNumberOfLines(0);
  addSubview(monitorLabel_);
  // The timer is the window's member: it stops when the window goes.
  refreshTimer_ = kit::Timer::scheduled(std::chrono::seconds(1), true,
                                        [this](kit::Timer&) { monitorLabel_->setText(statusText()); });
}

KORUMonitorWindow::~KORUMonitorWindow() = default;

std::string KORUMonitorWindow::statusText() {
  const kit::Value cache = KORUCacheService::storedCacheInfo();
  std::string text = "enabled(" + std::to_string(cache.contains("enabled") ? integerValue(cache["enabled"]) : 0) +
                     "), [";
  // Non-object records are skipped; a missing or non-array modules gives "enabled(n), []".
  if (cache.contains("modules") && cache["modules"].is_array()) {
    for (const auto& record : cache["modules"]) {
      if (!record.is_object()) continue;
      text += "{" + valueText(record, "id") + "," + valueText(record, "version") + "}";
    }
  }
  return text + "]";
}

}  // namespace koru
