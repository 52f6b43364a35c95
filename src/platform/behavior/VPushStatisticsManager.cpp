/*
 * Queues behaviour records, mirrors the queue to a JSON file in Documents, and uploads it in
 * batches. addActionRecord redacts and appends a record, trims the queue to kMaxRecords, rewrites
 * the file and calls checkStatSend. checkStatSend snapshots the queue and posts the encoding and
 * sending as a task whose reply calls finishUpload, which removes the sent records from the front
 * and may start the next batch. Only one upload runs at a time, tracked by uploading_ under
 * mutex_. The body is JSON of device, network and app data plus the records, gzipped with a
 * two-byte marker, Base64-encoded, percent-escaped and sent as the form field "stats".
 */
#include "platform/behavior/VPushStatisticsManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <utility>

#include "kit/dispatch/Dispatch.h"
#include "kit/dispatch/TaskAndReply.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileIO.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/UserDefaults.h"
#include "kit/net/Reachability.h"
#include "kit/security/Base64.h"
#include "kit/security/Digest.h"
#include "platform/behavior/VPushStatisticsPoster.h"
#include "platform/utilities/CommonUtilitits.h"
#include "platform/utilities/DeviceInfo.h"
#include "platform/utilities/Gzip.h"
#include "platform/utilities/OrbitraImpl.h"
#include "platform/utilities/OrbitraSettings.h"

namespace orbitra {

namespace {

struct Shared {
  std::mutex mutex;
  // resetShared drops this pointer, so the next sharedInstance builds a new manager that reloads
  // the queue from the file.
  std::shared_ptr<VPushStatisticsManager> instance;
};

Shared& shared() {
  static Shared state;
  return state;
}

std::filesystem::path logFilePath() {
  const auto documents = kit::AppFolders::documents();
  // An empty path means there is no Documents folder; callers treat it as having no storage.
  if (documents.empty()) return {};
  return documents / VPushStatisticsManager::kLogFileName;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int numberOf(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Text without leading digits gives 0: "460" gives 460 and "" gives 0.
  return end == text.c_str() ? 0 : static_cast<int>(value);
}

}  // namespace

std::shared_ptr<VPushStatisticsManager> VPushStatisticsManager::sharedInstance() {
  auto& state = shared();
  std::lock_guard<std::mutex> guard(state.mutex);
  // Built through make_shared so that weak_from_this in checkStatSend has an owning pointer to
  // refer to.
  if (!state.instance) state.instance = std::make_shared<VPushStatisticsManager>();
  return state.instance;
}

void VPushStatisticsManager::resetShared() {
  auto& state = shared();
  std::lock_guard<std::mutex> guard(state.mutex);
  state.instance.reset();
}

void VPushStatisticsManager::addAction(const Behavior& record) { sharedInstance()->addActionRecord(record); }

VPushStatisticsManager::VPushStatisticsManager() {
  if (const auto list = readVPLogData()) {
    // Each stored dictionary is read back as a record, so only known keys survive.
    for (const auto& item : *list) actions_.push_back(ApiBehavior(item).toDictionary());
  }
  // Called without mutex_ because no other thread can see the object yet; a file longer than the
  // limit is cut to its newest records.
  trimLocked();
}

// Keeps the newest kMaxRecords by erasing from the front; with 3 records over the limit, the 3
// oldest go. Callers hold mutex_. During an upload the erased records may belong to the snapshot
// being sent, so their count is kept for finishUpload.
void VPushStatisticsManager::trimLocked() {
  if (actions_.size() <= kMaxRecords) return;
  const std::size_t excess = actions_.size() - kMaxRecords;
  actions_.erase(actions_.begin(), actions_.begin() + static_cast<std::ptrdiff_t>(excess));
  if (uploading_) droppedDuringUpload_ += excess;
}

void VPushStatisticsManager::addActionRecord(const Behavior& record) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    kit::Value dictionary = record.toDictionary();
    // Whatever a caller put in, no credential is kept or uploaded.
    for (const char* key : {"request_param", "response_param", "err_str"}) {
      // Only string values are redacted; values of other types are kept as they are.
      if (auto it = dictionary.find(key); it != dictionary.end() && it->is_string())
        *it = redactCredentials(it->get<std::string>());
    }
    actions_.push_back(std::move(dictionary));
    // Trimming before the write keeps the file within the same limit as the queue.
    trimLocked();
    // The file mirrors the list, so that records added during an upload survive it.
    writeLocked(actions_);
  }
  // Called after the lock is released because checkStatSend takes the same non-recursive mutex.
  checkStatSend();
}

bool VPushStatisticsManager::checkFirstTimeUpload() {
  auto& defaults = kit::UserDefaults::standard();
  // The flag is stored on the first call only, so this returns true once per install, and the very
  // first batch is sent even when it is smaller than kBatchSize.
  if (defaults.objectForKey(kFirstTriggerKey)) return false;
  defaults.setString(kFirstTriggerKey, "trigger");
  defaults.synchronize();
  return true;
}

void VPushStatisticsManager::checkStatSend() {
  std::vector<kit::Value> snapshot;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (uploading_ || actions_.empty()) return;
    // After that first upload, sending waits until kBatchSize records are queued.
    if (!checkFirstTimeUpload() && actions_.size() < kBatchSize) return;
    // The snapshot is a copy, so records added during the upload stay in actions_ behind the ones
    // being sent.
    snapshot = actions_;
    uploading_ = true;
  }
  std::weak_ptr<VPushStatisticsManager> weak = weak_from_this();
  const std::size_t carried = snapshot.size();
  kit::postTaskAndReply(
      weak,
      [weak, snapshot = std::move(snapshot)] {
        // A manager dropped meanwhile sends nothing: its records stay in the file for the next one.
        auto self = weak.lock();
        if (!self) return false;
        const auto body = self->generateEneryptData(snapshot);
        // Success requires both a built body and errorCode 0 from the poster; the reply receives
        // this bool.
        return body && VPushStatisticsPoster().sendLogData(*body).errorCode == 0;
      },
      [carried](VPushStatisticsManager& self, bool stored) { self.finishUpload(carried, stored); });
}

// Example: a snapshot of 10 records with 4 trimmed meanwhile leaves the other 6 at the front, so
// carried becomes 6 and those 6 are erased. On failure the queue and the file are left as they
// are, but the dropped count is still reset.
void VPushStatisticsManager::finishUpload(std::size_t carried, bool stored) {
  bool again = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    uploading_ = false;
    // Records of the snapshot that were dropped meanwhile are no longer at the front.
    const std::size_t dropped = std::exchange(droppedDuringUpload_, 0);
    if (!stored) return;
    carried -= std::min(carried, dropped);
    actions_.erase(actions_.begin(),
                   actions_.begin() + static_cast<std::ptrdiff_t>(std::min(carried, actions_.size())));
    writeLocked(actions_);
    // Another upload starts only when a full batch is waiting, not merely when any record is.
    again = actions_.size() >= kBatchSize;
  }
  if (again) checkStatSend();
}

std::vector<kit::Value> VPushStatisticsManager::actions() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return actions_;
}

bool VPushStatisticsManager::isUploading() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return uploading_;
}

std::optional<kit::Value> VPushStatisticsManager::readVPLogData() const {
  const auto path = logFilePath();
  if (path.empty()) return std::nullopt;
  const auto text = kit::readFile(path);
  if (!text) return std::nullopt;
  // Returns none when there is no folder or the file cannot be read.
  return kit::parseJsonArray(*text);
}

bool VPushStatisticsManager::writeVPLogData(const kit::Value& array) const {
  const auto path = logFilePath();
  if (path.empty()) {
    ORBITRA_DEBUG("Documents directory not found!");
    return false;
  }
  return kit::writeFileAtomically(path, array.dump());
}

// Clearing writes an empty array rather than deleting the file.
void VPushStatisticsManager::clearVPLogData() const { writeVPLogData(kit::Value::array()); }

bool VPushStatisticsManager::writeLocked(const std::vector<kit::Value>& records) const {
  const auto path = logFilePath();
  if (path.empty()) {
    ORBITRA_DEBUG("Documents directory not found!");
    return false;
  }
  // The list's text, written without copying the records into one document first: the file is
  // rewritten on every record.
  std::string text = "[";
  for (const auto& record : records) {
    // A comma goes before every record except the first, since only "[" is in the text at that
    // point.
    if (text.size() > 1) text += ',';
    // The replace handler lets a record holding malformed UTF-8 still be written, with the bad
    // bytes replaced, instead of failing the dump.
    text += record.dump(-1, ' ', false, kit::Value::error_handler_t::replace);
  }
  text += ']';
  return kit::writeFileAtomically(path, text);
}

kit::Value VPushStatisticsManager::generateUserDevice() const {
  return {{"os_name", "ios"},
          {"model", platformString()},
          {"vela_cuid", kit::md5Hex(DeviceInfo::getMacAddress())}};
}

kit::Value VPushStatisticsManager::generateUserNetwork() const {
  kit::Value network = kit::Value::object();
  // Given these two checks, "wifi" means reachable without a transient connection and "3gnet"
  // means reachable with one; with no reachable flag, access_type is left out.
  if (isWIFIEnabled()) {
    network["access_type"] = "wifi";
  } else if (is3GEnabled()) {
    network["access_type"] = "3gnet";
  }
  const NetworkInfoData carrier = getCellularProviderName();
  network["detail"] = carrier.providerName;
  // The country and network codes are sent as numbers; empty or non-numeric codes become 0.
  network["mcc"] = numberOf(carrier.mcc);
  network["mnc"] = numberOf(carrier.mnc);
  network["user_ip"] = getIPAddress();
  return network;
}

kit::Value VPushStatisticsManager::generateCommonData() const {
  return {{"user_device", generateUserDevice()}, {"user_network", generateUserNetwork()}};
}

kit::Value VPushStatisticsManager::generateAppinfoData(const std::vector<kit::Value>& records) const {
  kit::Value actions = kit::Value::array();
  for (const auto& record : records) {
    ORBITRA_DEBUG("get action json with " + std::to_string(record.size()) + " keys");
    actions.push_back(record);
  }
  const auto& bundle = kit::Bundle::main();
  kit::Value info = {{"orbitra_action", actions},
                     {"app_package_name", bundle.bundleIdentifier()},
                     {"app_name", bundle.displayName()},
                     {"app_vercode", bundle.shortVersion()},
                     {"app_vername", bundle.buildVersion()},
                     {"app_orbitra_version", OrbitraImpl::getOrbitraVersion()}};
  // The key itself never leaves the device: the collector gets its digest to tell apps apart.
  const std::string key = OrbitraImpl::getApiKey();
  // An empty key gives an empty app_appid rather than the digest of an empty string.
  info["app_appid"] = key.empty() ? std::string() : kit::md5Hex(key);
  // user_id is added only for user and role accounts.
  if (const auto account = OrbitraImpl::currentUser();
      account &&
      (account->accounType() == OrbitraAccount::kUser || account->accounType() == OrbitraAccount::kRole)) {
    info["user_id"] = account->accountId();
  }
  // The single app-info object is wrapped in a one-element array.
  return kit::Value::array({info});
}

kit::Value VPushStatisticsManager::generateWholeJsonData(const std::vector<kit::Value>& records) const {
  kit::Value whole = {{"version", generateProtocolVersionData()},
                      {"common", generateCommonData()},
                      {"application_info", generateAppinfoData(records)}};
  ORBITRA_DEBUG("upload log string of " + std::to_string(records.size()) + " records");
  return whole;
}

std::optional<kit::Bytes> VPushStatisticsManager::generateZipData(const std::string& json) {
  auto zipped = gzipDeflate(json);
  if (!zipped || zipped->size() < 2) return std::nullopt;
  // The first two bytes of gzip output are its fixed magic ID; the size check guarantees both
  // exist before they are overwritten with the marker.
  const auto [first, second] = OrbitraSettings::behaviorLogMarker();
  (*zipped)[0] = first;
  (*zipped)[1] = second;
  return zipped;
}

std::optional<kit::Bytes> VPushStatisticsManager::generateEneryptData(
    const std::vector<kit::Value>& records) const {
  const auto zipped = generateZipData(generateWholeJsonData(records).dump());
  if (!zipped) return std::nullopt;
  // Base64's '+', '/' and '=' are all in the escape set, so they go out as %2B, %2F and %3D.
  return kit::toBytes("stats=" + encodeURL(kit::base64Encode(*zipped)));
}

std::string VPushStatisticsManager::encodeURL(const std::string& text) {
  static constexpr std::string_view kEscaped = ":/?#[]@!$ &'()*+,;=\"<>%{}|\\^~`";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Control bytes, DEL, every byte at or above 0x80 and the listed punctuation become %XX in
    // upper-case hex: ' ' becomes %20 and 0xC3 becomes %C3.
    if (c < 0x20 || c >= 0x7f || kEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool VPushStatisticsManager::isWIFIEnabled() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  return flags && (*flags & kit::Reachability::kReachable) &&
         !(*flags & kit::Reachability::kTransientConnection);
}

bool VPushStatisticsManager::is3GEnabled() {
  const auto flags = kit::Reachability::flagsForAnyAddress();
  return flags && (*flags & kit::Reachability::kReachable);
}

NetworkInfoData VPushStatisticsManager::getCellularProviderName() {
  const auto simulated = DeviceInfo::simulated();
  return {simulated.carrierName, simulated.mobileCountryCode, simulated.mobileNetworkCode};
}

std::string VPushStatisticsManager::getIPAddress() {
  std::string wifi;
  std::string cellular;
  int addresses = 0;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
      if (!entry->ifa_addr || !entry->ifa_name) continue;
      const int family = entry->ifa_addr->sa_family;
      if (family != AF_INET && family != AF_INET6) continue;
      char text[INET6_ADDRSTRLEN] = {};
      const void* address =
          family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(entry->ifa_addr)->sin6_addr);
      // Entries inet_ntop cannot format are skipped and are not counted.
      if (!inet_ntop(family, address, text, sizeof text)) continue;
      const std::string name = entry->ifa_name;
      ++addresses;
      if (name == "en0") wifi = text;
      if (name == "pdp_ip0") cellular = text;
    }
    freeifaddrs(list);
  }
  // A count only: the device's addresses stay out of the console.
  ORBITRA_DEBUG("interface addresses: " + std::to_string(addresses));
  if (!wifi.empty()) return wifi;
  if (!cellular.empty()) return cellular;
  return "0.0.0.0";
}

std::string VPushStatisticsManager::platformType() { return DeviceInfo::platform(); }

std::string VPushStatisticsManager::platformString() { return platformString(platformType()); }

// Exact ids are checked first, then prefixes in table order, with the generic family names last.
// "iPhone3,1" gives "iPhone 4", while "iPhone10,3" matches none of the numbered prefixes and gives
// "Unknown iPhone".
std::string VPushStatisticsManager::platformString(const std::string& machine) {
  static const std::pair<const char*, const char*> kExact[] = {
      {"iFPGA", "iFPGA"}, {"iPhone1,1", "iPhone 1G"}, {"iPhone1,2", "iPhone 3G"}};
  for (const auto& [id, name] : kExact)
    if (machine == id) return name;
  static const std::pair<const char*, const char*> kPrefix[] = {
      {"iPhone2", "iPhone 3GS"},   {"iPhone3", "iPhone 4"},     {"iPhone4", "iPhone 4S"},
      {"iPhone5", "iPhone 5"},     {"iPod1", "iPod touch 1G"},  {"iPod2", "iPod touch 2G"},
      {"iPod3", "iPod touch 3G"},  {"iPod4", "iPod touch 4G"},  {"iPad1", "iPad 1G"},
      {"iPad2", "iPad 2G"},        {"iPad3", "iPad 3G"},        {"iPad4", "iPad 4G"},
      {"AppleTV2", "Apple TV 2G"}, {"AppleTV3", "Apple TV 3G"}, {"iPhone", "Unknown iPhone"},
      {"iPod", "Unknown iPod"},    {"iPad", "Unknown iPad"},    {"AppleTV", "Unknown Apple TV"}};
  for (const auto& [prefix, name] : kPrefix)
    if (startsWith(machine, prefix)) return name;
  return "Unknown iOS device";
}

}  // namespace orbitra
