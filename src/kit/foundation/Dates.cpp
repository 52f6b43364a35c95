/*
 * Keeps one device time zone for the whole process behind a mutex, with a generation count raised
 * on every change. Each DateFormatter owns its own strict ICU formatter; unless pinned to a zone,
 * it compares its stored generation with that count before every format or parse and copies the
 * device zone only when the count has moved. Zone ids are checked with ICU before any lock is
 * taken, so a bad id leaves the device zone and the formatter as they were.
 */
#include "kit/foundation/Dates.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <mutex>

#include "kit/dispatch/Clock.h"

namespace kit {

namespace {

// Guards the device zone itself; the generation is atomic so formatters can check for a change
// without taking this lock.
std::mutex deviceZoneMutex;
// Starts at 1 while a formatter starts at 0, so a new formatter's first follow always copies the
// device zone.
std::atomic<std::uint64_t> deviceZoneGeneration{1};

// Call only with deviceZoneMutex held. The zone starts as ICU's default on first use.
std::unique_ptr<icu::TimeZone>& deviceZoneLocked() {
  static std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  return zone;
}

// Cloned under the lock so the caller can use its copy after the lock is released, even if another
// thread replaces the device zone.
std::unique_ptr<icu::TimeZone> copyDeviceZone() {
  std::lock_guard<std::mutex> guard(deviceZoneMutex);
  return std::unique_ptr<icu::TimeZone>(deviceZoneLocked()->clone());
}

// An ICU zone for the id, none when ICU does not know it.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::string& zoneId) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)));
  // ICU gives back its unknown zone instead of null for an id it does not know, so that case is
  // turned into none here.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return zone;
}

std::string idOf(const icu::TimeZone& zone) {
  icu::UnicodeString id;
  zone.getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

constexpr double kMillisPerSecond = 1000.0;

// A formatter that reads strictly: no lenient field values, no skipped white space or partial
// literals, no fallback patterns.
std::unique_ptr<icu::SimpleDateFormat> strictFormat(const std::string& pattern, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto format =
      std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern), locale, status);
  if (U_FAILURE(status)) return nullptr;
  format->setLenient(false);
  format->setBooleanAttribute(UDAT_PARSE_ALLOW_WHITESPACE, false, status);
  format->setBooleanAttribute(UDAT_PARSE_ALLOW_NUMERIC, false, status);
  format->setBooleanAttribute(UDAT_PARSE_PARTIAL_LITERAL_MATCH, false, status);
  format->setBooleanAttribute(UDAT_PARSE_MULTIPLE_PATTERNS_FOR_MATCH, false, status);
  return format;
}

}  // namespace

Date Date::now() { return Date{clock().timeIntervalSince1970()}; }

bool setDeviceTimeZone(const std::string& zoneId) {
  auto zone = zoneNamed(zoneId);
  if (!zone) return false;
  std::lock_guard<std::mutex> guard(deviceZoneMutex);
  deviceZoneLocked() = std::move(zone);
  ++deviceZoneGeneration;
  return true;
}

std::string deviceTimeZone() {
  std::lock_guard<std::mutex> guard(deviceZoneMutex);
  return idOf(*deviceZoneLocked());
}

int secondsFromGMT(Date date) {
  auto zone = copyDeviceZone();
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // ICU works in milliseconds, and false means the time is given in GMT. For example,
  // Asia/Shanghai gives a raw offset of 28800000 and dst 0, so the result is 28800. A failure
  // reads as 0, the same as GMT.
  zone->getOffset(date.secondsSince1970 * kMillisPerSecond, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return (raw + dst) / 1000;
}

struct DateFormatter::Impl {
  std::unique_ptr<icu::SimpleDateFormat> format;
  bool pinnedZone = false;
  std::uint64_t zoneGeneration = 0;
};

DateFormatter::DateFormatter() : impl_(std::make_unique<Impl>()) {
  // Starts from an empty pattern. The root locale is used only if zh_CN cannot make a formatter.
  impl_->format = strictFormat("", icu::Locale("zh", "CN"));
  if (!impl_->format) impl_->format = strictFormat("", icu::Locale::getRoot());
  followDeviceZone();
}

DateFormatter::~DateFormatter() = default;

// Created once, thread-safely, and never deleted.
DateFormatter& DateFormatter::shared() {
  static std::once_flag once;
  static DateFormatter* formatter = nullptr;
  std::call_once(once, [] { formatter = new DateFormatter(); });
  return *formatter;
}

void DateFormatter::setDateFormat(const std::string& format) {
  // Applying the same pattern again is skipped.
  if (format == format_) return;
  format_ = format;
  impl_->format->applyPattern(icu::UnicodeString::fromUTF8(format));
}

bool DateFormatter::setTimeZone(const std::string& zoneId) {
  auto zone = zoneNamed(zoneId);
  if (!zone) return false;
  // adoptTimeZone takes ownership, hence release. From now on followDeviceZone leaves this zone
  // alone.
  impl_->format->adoptTimeZone(zone.release());
  impl_->pinnedZone = true;
  return true;
}

void DateFormatter::useDeviceTimeZone() {
  impl_->pinnedZone = false;
  // Resetting to 0 forces the next follow to copy the device zone, even if its generation has not
  // changed since the pin.
  impl_->zoneGeneration = 0;
  followDeviceZone();
}

std::string DateFormatter::timeZone() const { return idOf(impl_->format->getTimeZone()); }

bool DateFormatter::setLocale(const std::string& localeId) {
  const icu::Locale locale(localeId.c_str());
  if (locale.isBogus()) return false;
  auto replacement = strictFormat(format_, locale);
  if (!replacement) return false;
  // The new formatter keeps the zone in use, pinned or followed, so the stored generation stays
  // true.
  replacement->setTimeZone(impl_->format->getTimeZone());
  impl_->format = std::move(replacement);
  return true;
}

void DateFormatter::followDeviceZone() {
  if (impl_->pinnedZone) return;
  // Read before the copy is taken. If the zone changes in between, the newer zone is copied under
  // an older number, and the next call only copies once more.
  const std::uint64_t generation = deviceZoneGeneration.load();
  if (generation == impl_->zoneGeneration) return;
  impl_->format->adoptTimeZone(copyDeviceZone().release());
  impl_->zoneGeneration = generation;
}

std::string DateFormatter::stringFromDate(Date date) {
  followDeviceZone();
  icu::UnicodeString text;
  impl_->format->format(date.secondsSince1970 * kMillisPerSecond, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::optional<Date> DateFormatter::dateFromString(const std::string& text) {
  followDeviceZone();
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  if (input.isEmpty()) return std::nullopt;
  icu::ParsePosition position(0);
  const UDate millis = impl_->format->parse(input, position);
  // Fails when ICU flags an error, or when the text is not read to its end. For example,
  // "2015-03-05x" as "yyyy-MM-dd" stops at index 10 of 11.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return Date{millis / kMillisPerSecond};
}

}  // namespace kit
