/*
 * Keeps one process-wide maker for Weibo login objects behind a mutex. It also reads the Weibo
 * settings from the environment and accepts them only when each has its form.
 */
#include "session/SinaWeibo.h"

#include <cstdlib>
#include <mutex>

namespace kestrova {

namespace {

// Guards the maker, since setSinaWeiboMaker may replace it while makeSinaWeibo reads it.
std::mutex makerMutex;
SinaWeiboMaker& maker() {
  static SinaWeiboMaker instance;
  return instance;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, which then fails its form check.
  return value ? value : "";
}

bool allOf(const std::string& text, size_t length, bool (*accept)(char)) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!accept(c)) return false;
  return true;
}

}  // namespace

std::optional<SinaWeiboSettings> SinaWeiboSettings::fromEnvironment() {
  SinaWeiboSettings settings{environment("KESTROVA_WEIBO_APP_KEY"), environment("KESTROVA_WEIBO_APP_SECRET"),
                             environment("KESTROVA_WEIBO_REDIRECT_URI")};
  // Ten decimal digits pass; nine digits, or a letter among ten, fail. The secret must be exactly
  // 32 lower-case hex digits, so "ABCDEF…" fails.
  const bool keyOk = allOf(settings.appKey, 10, [](char c) { return c >= '0' && c <= '9'; });
  const bool secretOk =
      allOf(settings.appSecret, 32, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  if (!keyOk || !secretOk || settings.redirectURI.empty()) return std::nullopt;
  return settings;
}

void setSinaWeiboMaker(SinaWeiboMaker newMaker) {
  std::lock_guard<std::mutex> lock(makerMutex);
  maker() = std::move(newMaker);
}

std::shared_ptr<SinaWeibo> makeSinaWeibo(const SinaWeiboSettings& settings,
                                         std::weak_ptr<SinaWeiboDelegate> delegate) {
  SinaWeiboMaker current;
  {
    std::lock_guard<std::mutex> lock(makerMutex);
    // The maker is copied under the lock and called outside it, so a maker that itself calls
    // setSinaWeiboMaker cannot deadlock.
    current = maker();
  }
  return current ? current(settings, std::move(delegate)) : nullptr;
}

}  // namespace kestrova
