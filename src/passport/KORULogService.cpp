/*
 * Records operation events as query-form lines in a file, uploads that file as a compressed
 * multipart form once it grows, and sends a separate click-log request for silent login.
 * writeLog() appends on the serial log queue, then moves to the main queue to take the locking_
 * flag. sendLog() reads the file and posts it on the request queue; only a reply whose data is
 * "success" deletes the file and clears the flag. While locking_ is set, every new record is
 * discarded. The gzip helpers wrap zlib, both to build the upload body and to read gzip or
 * length-prefixed zlib data.
 */
#include "passport/KORULogService.h"

#include <sys/utsname.h>
#include <zlib.h>

#include <cstdio>
#include <system_error>

#include "kit/dispatch/Clock.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/Bundle.h"
#include "kit/foundation/FileIO.h"
#include "kit/net/HttpRequest.h"
#include "passport/KORUJSONUtility.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUQueryUtility.h"
#include "passport/KORUStrings.h"
#include "passport/PassportHosts.h"

namespace koru {

namespace {

// The kernel release reported by uname(); empty when the call fails.
std::string systemVersion() {
  struct utsname info {};
  return uname(&info) == 0 ? std::string(info.release) : std::string();
}

// A missing value leaves the key out of the record rather than writing null.
void setText(kit::Value& record, const char* key, const std::optional<std::string>& value) {
  if (value) record[key] = *value;
}

}  // namespace

KORULogService& KORULogService::sharedInstance() {
  // Never destroyed, so queued tasks that reach the service through sharedInstance() always find
  // it.
  static KORULogService* instance = new KORULogService();
  return *instance;
}

KORULogService::KORULogService()
    : logQueue_(kit::makeSerialQueue("com.varno.koru.monitor")),
      requestQueue_(kit::makeSerialQueue("com.varno.koru.log.net")) {}

// Clearing locking_ lets a test upload again after an upload that never got its confirmation.
void KORULogService::resetForTesting() {
  logQueue_ = kit::makeSerialQueue("com.varno.koru.monitor");
  requestQueue_ = kit::makeSerialQueue("com.varno.koru.log.net");
  locking_ = false;
}

void KORULogService::opLogByKey(const std::optional<std::string>& key,
                                const std::optional<std::string>& value, bool net, long cost, long result,
                                const std::optional<std::string>& module) {
  kit::Value record = kit::Value::object();
  setText(record, "op_key", key);
  setText(record, "op_val", value);
  // Every field is stored as text, e.g. net true, cost 12 and result 0 give is_net=1, cost=12 and
  // result=0.
  record["is_net"] = net ? "1" : "0";
  record["cost"] = std::to_string(cost);
  record["result"] = std::to_string(result);
  setText(record, "module", module);
  writeLog(record);
}

// The short forms log under module "op" with zero cost and result, and net is true unless it is
// passed.
void KORULogService::opLogByKey(const std::string& key) { opLogByKey(key, std::nullopt, true, 0, 0, "op"); }

void KORULogService::opLogByKey(const std::string& key, bool net) {
  opLogByKey(key, std::nullopt, net, 0, 0, "op");
}

void KORULogService::opLogByKey(const std::string& key, const std::string& value) {
  opLogByKey(key, value, true, 0, 0, "op");
}

void KORULogService::opLogByKey(const std::string& key, const std::string& value, bool net) {
  opLogByKey(key, value, net, 0, 0, "op");
}

void KORULogService::cacheLogByCacheModule(const std::string& module, const std::string& oldVersion,
                                           const std::string& newVersion, long cost, long result) {
  // Only the part after the last slash names the log, e.g. module "a/b/conf" with versions 1 and 2
  // logs key cache_conf with value 1_2.
  auto slash = module.rfind('/');
  const std::string name = slash == std::string::npos ? module : module.substr(slash + 1);
  opLogByKey("cache_" + name, oldVersion + "_" + newVersion, true, cost, result, "op");
}

void KORULogService::writeLog(const kit::Value& record) {
  // The line is built on the caller's thread, so the queued task holds only a copy of the text.
  const std::string line = KORUQueryUtility::queryStringFromDictionary(record);
  // The service lives for the process (see sharedInstance()): no owner to hold weakly.
  logQueue_->async([line] {
    auto& service = sharedInstance();
    // Checked before appending, so a record written while an upload waits for its confirmation is
    // lost.
    if (service.locking_) return;
    service.writeFileAppend(line);
    const std::size_t size = service.fileSize();
    // The size is read after the append: above 4096 bytes the file is deleted without an upload;
    // from 201 to 4096 bytes an upload is tried.
    if (size > kDropThreshold) {
      service.deleteFile();
    } else if (size > kUploadThreshold) {
      kit::mainQueue().async([] {
        auto& service = sharedInstance();
        bool expected = false;
        // One upload at a time: a second record past the threshold finds the lock already taken.
        if (service.locking_.compare_exchange_strong(expected, true)) service.sendLog();
      });
    }
  });
}

void KORULogService::sendLog() {
  auto text = readFile();
  if (!text) {
    locking_ = false;
    return;
  }
  kit::Value form = kit::Value::object();
  // Each newline-terminated line becomes recN in file order, e.g. two lines give rec0 and rec1;
  // text after the last newline is not sent.
  std::size_t start = 0;
  int index = 0;
  while (true) {
    auto end = text->find('\n', start);
    if (end == std::string::npos) break;
    form["rec" + std::to_string(index++)] = text->substr(start, end - start);
    start = end + 1;
  }
  const kit::Value common = getCommonInfo();
  // Device and account fields are added to the same form as the records.
  for (const auto& [key, value] : common.items()) form[key] = value;
  const std::string query = KORUQueryUtility::queryStringFromDictionary(form);
  // With compression on, the query text is gzipped; a gzip failure returns before any body is
  // built.
  auto packed =
      logCompressed_ ? compressGZip(kit::toBytes(query)) : std::optional<kit::Bytes>(kit::toBytes(query));
  if (!packed) return;  // stays locked, as after a failed upload

  const std::string boundary = kBoundary;
  // The payload travels as a single file part named monitor, framed by the boundary lines.
  std::string head = "--" + boundary + "\r\n" +
                     "Content-Disposition: form-data; name=\"monitor\"; filename=\"op\"\r\n" +
                     "Content-Type: image/jpeg\r\n\r\n";
  kit::Bytes body = kit::toBytes(head);
  body.insert(body.end(), packed->begin(), packed->end());
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  body.insert(body.end(), tail.begin(), tail.end());

  // The address follows the hub's environment at the moment the upload starts.
  const std::string url = uploadURL(KORUMainManager::sharedManager().environmentType());
  // The service lives for the process: no owner to hold weakly.
  requestQueue_->async([url, body = std::move(body), boundary]() mutable {
    auto request = kit::HttpRequest::make(url);
    request->setMethod("POST");
    request->setBody(std::move(body), "multipart/form-data; charset=utf-8; boundary=" + boundary);
    request->setHeader("Content-Encoding", "gzip");
    // Blocks the request queue until the reply arrives, so uploads on it run one after another.
    request->startSynchronous();
    // Every early return here leaves locking_ set, so the file is kept and new records are dropped
    // until a reset clears the flag.
    if (request->error()) return;
    auto reply = KORUJSONUtility::objectFromJSONData(request->responseData());
    if (!reply || !reply->is_object() || reply->empty()) return;
    auto data = reply->find("data");
    if (data == reply->end() || !data->is_string() || data->get<std::string>() != "success") return;
    // Deletion and unlocking run on the main queue, the same queue that takes the lock, so the
    // next upload cannot start before the file is gone.
    kit::mainQueue().async([] {
      auto& service = sharedInstance();
      service.deleteFile();
      service.locking_ = false;
    });
  });
}

std::string KORULogService::uploadURL(long environmentType) {
  // Only the online environment reaches the online collector; every other one, unknown values
  // included, goes to the internal test collector.
  const long hosts = environmentType == 1 ? 1 : 2;
  return passportBaseURL(PassportHostKind::operationLog, hosts) + "/or/api/get";
}

void KORULogService::silentLoginLog() {
  auto& hub = KORUMainManager::sharedManager();
  const long environment = hub.environmentType();
  kit::Value query = kit::Value::object();
  query["pid"] = "111";
  query["type"] = "1023";
  query["device"] = "ios";
  query["name"] = "silent_login_share";
  query["tpl"] = hub.tpl().value_or("");
  query["app_version"] = kit::Bundle::main().buildVersion();
  query["sdk_version"] = hub.version();
  query["cuid"] = uuid();
  query["login_share_strategy"] = "silent";
  // %f prints the seconds with six decimals, e.g. 1.5 becomes 1.500000, and that text is sent as
  // v.
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%f", kit::clock().timeIntervalSince1970());
  query["v"] = seconds;
  const std::string url =
      passportBaseURL(PassportHostKind::clickLog, environment) + "/v.gif?" + queryFromDictionary(query);
  // Sent on the log queue, so it waits behind any file writes already queued there.
  logQueue_->async([url] {
    auto request = kit::HttpRequest::make(url);
    request->setMethod("GET");
    request->setTimeout(60);
    request->startSynchronous();  // the answer is not looked at
  });
}

kit::Value KORULogService::getCommonInfo() const {
  auto& hub = KORUMainManager::sharedManager();
  const long mode = hub.loginShareMode();
  const long environment = hub.environmentType();
  kit::Value info = kit::Value::object();
  info["os"] = "ios";
  info["os_version"] = systemVersion();
  info["tpl"] = hub.tpl().value_or("");
  info["imei"] = hub.imei().value_or("");
  info["net"] = getNetType();
  info["product"] = "pass";
  info["sub_sys"] = "koru_ios";
  info["version"] = "6.0.0";
  // Mode 2 gives silent, 3 gives choice, and any other value gives disabled.
  info["share_mode"] = mode == 2 ? "silent" : mode == 3 ? "choice" : "disabled";
  // Only 2 and 3 have their own names; every other value, 0 and unknown ones included, reports the
  // online name.
  info["env"] = environment == 2 ? "DOMAIN_RD" : environment == 3 ? "DOMAIN_QA" : "DOMAIN_OL";
  return info;
}

std::string KORULogService::getNetType() const {
  // With the status-bar code fixed at 0 in the header, the result is N_N_N; code 1 would give
  // WIFI, 2 would give N_N_3G and 3 would give N_N_2G.
  const int code = dataNetworkTypeFromStatusBar();
  if (code == 1) return "WIFI";
  const std::string network = code == 3 ? "2G" : code == 2 ? "3G" : "N";
  // No carrier is known on this device.
  const std::string carrier = "N";
  return carrier + "_N_" + network;
}

std::string KORULogService::filePath() const { return kit::AppFolders::documents().string() + "/op"; }

std::size_t KORULogService::fileSize() const {
  std::error_code ec;
  auto size = std::filesystem::file_size(filePath(), ec);
  // A missing file counts as size 0, so counting starts again after a delete.
  return ec ? 0 : static_cast<std::size_t>(size);
}

std::optional<std::string> KORULogService::readFile() const { return kit::readFile(filePath()); }

void KORULogService::writeFileAppend(const std::string& line) {
  // Each append rewrites the whole file as the current text plus one newline-terminated line.
  std::string text = readFile().value_or("");
  text += line;
  text += "\n";
  kit::writeFileAtomically(filePath(), text);  // a record that cannot be written is lost
}

void KORULogService::deleteFile() {
  std::error_code ec;
  // Errors, including a missing file, are ignored.
  std::filesystem::remove(filePath(), ec);
}

std::string KORULogService::queryFromDictionary(const kit::Value& dictionary) {
  std::string out;
  for (const auto& [key, value] : dictionary.items()) {
    if (!out.empty()) out.push_back('&');
    // Values that are not text go in as their JSON text, e.g. 5 stays 5 and true stays true.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    out += KORUQueryUtility::addressEscaping(key) + "=" + KORUQueryUtility::addressEscaping(text);
  }
  return out;
}

std::optional<kit::Bytes> compressGZip(const kit::Bytes& data) {
  if (data.empty()) return std::nullopt;
  z_stream stream{};
  // Compression level 9, window bits 31 to get a gzip header, and memory level 8.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  kit::Bytes out;
  out.reserve(data.size() / 4 + 32);
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  unsigned char chunk[1024];
  int status = Z_OK;
  do {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    // Z_FINISH is repeated, each time with a fresh 1024-byte chunk, until zlib reports the end of
    // the stream; each pass keeps only the bytes written into the chunk.
    status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_ERROR) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  } while (status == Z_OK || status == Z_BUF_ERROR);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<kit::Bytes> decompressGZip(const kit::Bytes& data) {
  if (data.empty()) return std::nullopt;
  // Input that starts with the gzip magic bytes 1f 8b, or is shorter than four bytes, takes the
  // gzip path; anything else must carry a four-byte big-endian length before a zlib stream.
  const bool gzip = data.size() < 4 || (data[0] == 0x1f && data[1] == 0x8b);
  z_stream stream{};
  kit::Bytes out;
  std::size_t offset = 0;
  std::size_t expected = 0;
  if (gzip) {
    if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  } else {
    // e.g. leading bytes 00 00 01 00 give an expected length of 256.
    expected =
        (std::size_t{data[0]} << 24) | (std::size_t{data[1]} << 16) | (std::size_t{data[2]} << 8) | data[3];
    // A stated length of 1 GiB or more is refused before any inflating.
    if (expected >= (std::size_t{1} << 30)) return std::nullopt;
    offset = 4;
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
  }
  stream.next_in = const_cast<Bytef*>(data.data() + offset);
  stream.avail_in = static_cast<uInt>(data.size() - offset);
  unsigned char chunk[1024];
  int status = Z_OK;
  do {
    stream.next_out = chunk;
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
  } while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
  inflateEnd(&stream);
  // A truncated stream never reaches Z_STREAM_END and gives none.
  if (status != Z_STREAM_END) return std::nullopt;
  // The inflated size must equal the stated length exactly.
  if (!gzip && out.size() != expected) return std::nullopt;
  return out;
}

}  // namespace koru
