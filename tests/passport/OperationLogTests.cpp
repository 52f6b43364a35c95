/*
 * Drives the operation log service against a local sample server. Records go into a file on the
 * log queue; once the file passes the upload threshold the log locks and sends it gzipped in a
 * single multipart part. A "success" answer unlocks it and deletes the file, while any other
 * answer keeps it locked and drops later records. The helpers unwrap and inflate an upload so its
 * records can be read, and `record` waits for the queue so tests see the file change in order. The
 * later tests cover the silent-login report, the page plugin's parameter handling, the choice of
 * upload host and the gzip helpers.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "PassportTestSupport.h"
#include "kit/foundation/FileIO.h"
#include "passport/KORULogService.h"
#include "passport/KORUMainManager.h"
#include "passport/KORUPlugin.h"
#include "passport/PassportHosts.h"
#include "sample-service/SampleService.h"

using namespace koru;
using sampleservice::Answer;
using sampleservice::RecordedRequest;

namespace {

std::optional<std::string> gunzip(const std::string& data) {
  z_stream stream{};
  // 31 is the zlib window size 15 plus 16, which asks inflate to expect a gzip wrapper.
  if (inflateInit2(&stream, 31) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char chunk[512];
  int status;
  do {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof chunk;
    status = inflate(&stream, Z_NO_FLUSH);
    // Appends whatever this round produced; a full chunk leaves status Z_OK and loops for more.
    out.append(chunk, sizeof chunk - stream.avail_out);
  } while (status == Z_OK);
  inflateEnd(&stream);
  // Only a complete stream counts, so truncated or corrupt input gives nullopt.
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}

// The uncompressed form of the upload's one part.
std::optional<std::string> uploadedQuery(const RecordedRequest& request) {
  const std::string head =
      "--1HBLsZjnOf\r\nContent-Disposition: form-data; name=\"monitor\"; filename=\"op\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n";
  const std::string tail = "\r\n--1HBLsZjnOf--\r\n";
  // The size check keeps the subtraction below from wrapping on a body shorter than header and
  // boundary together.
  if (request.body.rfind(head, 0) != 0 || request.body.size() < head.size() + tail.size())
    return std::nullopt;
  if (request.body.compare(request.body.size() - tail.size(), tail.size(), tail) != 0) return std::nullopt;
  return gunzip(request.body.substr(head.size(), request.body.size() - head.size() - tail.size()));
}

class OperationLogTest : public ::testing::Test {
 protected:
  passporttest::PassportDevice device;
  sampleservice::SampleService service;
  KORULogService& log = KORULogService::sharedInstance();

  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    // Points the log service at this server's plain HTTP port for the length of the test.
    setenv("KESTROVA_PASSPORT_LOG_HOST", ("127.0.0.1:" + std::to_string(service.httpPort())).c_str(), 1);
    log.resetForTesting();
    KORUMainManager::sharedManager().setTpl("kestrova");
  }
  void TearDown() override {
    unsetenv("KESTROVA_PASSPORT_LOG_HOST");
    service.stop();
  }

  // Writes one record and waits until the log queue has handled it (the file reaches `size`, or
  // the record was dropped).
  void record(const std::string& key) {
    const std::size_t before = log.fileSize();
    const bool locked = log.locking();
    log.opLogByKey(key, std::string("v"));
    // While the log is locked the record is dropped, so the file would never change and waiting
    // would not end.
    if (locked) return;
    // The record may itself start an upload, which locks the log, so that also counts as handled.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return log.fileSize() != before || log.locking(); }));
  }
};

}  // namespace

TEST_F(OperationLogTest, UploadPastTheThresholdAndClearOnSuccess) {
  service.on("POST", "/or/api/get", Answer::json(R"({"data":"success"})"));
  // The answer is held back, so the log stays locked while the upload is out.
  service.stall("POST", "/or/api/get");
  int written = 0;
  // Writes until the file passes the threshold; while it stays under, no upload has started and
  // the log is unlocked.
  while (log.fileSize() <= KORULogService::kUploadThreshold) {
    record("page_" + std::to_string(written++));
    if (log.fileSize() <= KORULogService::kUploadThreshold) {
      kit::RunLoop::main().fastForward();
      EXPECT_FALSE(log.locking());
      EXPECT_TRUE(service.requests().empty());
    }
  }
  // Snapshot taken before the upload clears the file, used below to count the records sent.
  const std::string file = *log.readFile();
  ASSERT_TRUE(
      kit::RunLoop::main().runUntil([&] { return log.locking(); }));  // the upload starts on the main thread
  auto request = service.waitForRequest(1);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->header("Content-Encoding"), "gzip");
  EXPECT_EQ(request->header("Content-Type"), "multipart/form-data; charset=utf-8; boundary=1HBLsZjnOf");
  auto query = uploadedQuery(*request);
  ASSERT_TRUE(query);
  // The first record appears percent-encoded as rec0, the fields in the same order as in the file
  // line.
  EXPECT_NE(
      query->find("rec0=cost%3D0%26is_net%3D1%26module%3Dop%26op_key%3Dpage_0%26op_val%3Dv%26result%3D0"),
      std::string::npos);
  // Records are numbered from 0, so the last one is rec(written - 1) and nothing carries
  // rec(written).
  EXPECT_NE(query->find("&rec" + std::to_string(written - 1) + "="), std::string::npos);
  EXPECT_EQ(query->find("&rec" + std::to_string(written) + "="), std::string::npos);
  for (const char* item : {"os=ios", "product=pass", "sub_sys=koru_ios", "version=6.0.0",
                           "share_mode=disabled", "env=DOMAIN_OL", "tpl=kestrova", "net=N_N_N"}) {
    EXPECT_NE(query->find(item), std::string::npos) << item;
  }
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), written);
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(log.locking());

  service.releaseStalled();
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !log.locking(); }));
  // The success answer deleted the file, so the next record starts a fresh one.
  EXPECT_FALSE(log.readFile());
  record("after");
  EXPECT_EQ(*log.readFile(), "cost=0&is_net=1&module=op&op_key=after&op_val=v&result=0\n");
}

TEST_F(OperationLogTest, FailedUploadLocksTheLog) {
  // Any answer other than "success" counts as a failed upload.
  service.on("POST", "/or/api/get", Answer::json(R"({"data":"busy"})"));
  while (log.fileSize() <= KORULogService::kUploadThreshold) record("page");
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return log.locking(); }));
  ASSERT_TRUE(service.waitForRequest(1));
  const std::string file = *log.readFile();
  record("dropped");
  record("dropped too");
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(log.locking());
  // Both later records were dropped, leaving the file as it was when the upload went out.
  EXPECT_EQ(*log.readFile(), file);
  EXPECT_EQ(service.requests().size(), 1u);
}

TEST_F(OperationLogTest, OversizedFileIsDroppedWithoutUpload) {
  // A file already at the drop size is deleted when the next record arrives, and nothing is sent.
  kit::writeFileAtomically(log.filePath(), std::string(KORULogService::kDropThreshold, 'x') + "\n");
  log.opLogByKey("page", std::string("v"));
  ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return !log.readFile(); }));
  kit::RunLoop::main().fastForward();
  EXPECT_FALSE(log.locking());
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(OperationLogTest, SilentLoginReport) {
  KORUMainManager::sharedManager().setLoginShareMode(2);
  log.silentLoginLog();
  auto request = service.waitForRequest(1);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->path, "/v.gif");
  for (const char* item : {"pid=111", "type=1023", "device=ios", "name=silent_login_share", "tpl=kestrova",
                           "sdk_version=6.4.0", "login_share_strategy=silent", "v=1425546420.000000"}) {
    EXPECT_NE(request->query.find(item), std::string::npos) << item;
  }
  // Only the presence of cuid is checked, not its value.
  EXPECT_NE(request->query.find("cuid="), std::string::npos);
}

TEST_F(OperationLogTest, PageCommandsKeepOnlyTextValuesAndReadTheNetFlagFromText) {
  auto plugin = std::make_shared<KORULogPlugin>();
  struct Case {
    const char* params;
    const char* line;
  };
  const Case cases[] = {
      {R"({"key":"k","value":7,"net":"true"})", "cost=0&is_net=1&module=op&op_key=k&result=0"},
      {R"({"key":"k","value":{"a":1},"net":"false"})", "cost=0&is_net=0&module=op&op_key=k&result=0"},
      {R"({"key":"k","value":"v","net":"YES","cost":"3"})",
       "cost=3&is_net=1&module=op&op_key=k&op_val=v&result=0"},
      {R"({"key":5,"value":"v","net":1,"result":2})", "cost=0&is_net=1&module=op&op_val=v&result=2"},
      {R"({"key":"k","net":" 007"})", "cost=0&is_net=1&module=op&op_key=k&result=0"},
      {R"({"key":"k","net":"0"})", "cost=0&is_net=0&module=op&op_key=k&result=0"},
      {R"({"key":"k","net":null})", "cost=0&is_net=0&module=op&op_key=k&result=0"},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty file, so the file holds only that case's line.
    log.deleteFile();
    KORUInvokeCommand command;
    command.command = "opLog";
    command.paramsInfo = kit::Value::parse(c.params);
    command.callBackId = "1";
    ASSERT_TRUE(plugin->invoke(command));
    // The write happens on the log queue, so the test waits for the file to fill.
    ASSERT_TRUE(kit::RunLoop::main().runUntil([&] { return log.fileSize() > 0; })) << c.params;
    EXPECT_EQ(*log.readFile(), std::string(c.line) + "\n") << c.params;
  }
}

TEST(OperationLogHosts, OnlyTheOnlineEnvironmentUploadsToTheOnlineCollector) {
  unsetenv("KESTROVA_PASSPORT_LOG_HOST");
  const std::string online = passportBaseURL(PassportHostKind::operationLog, 1) + "/or/api/get";
  const std::string test = passportBaseURL(PassportHostKind::operationLog, 2) + "/or/api/get";
  ASSERT_NE(online, test);
  EXPECT_EQ(KORULogService::uploadURL(1), online);
  // Every environment other than 1, unknown and negative ones included, uses the test collector.
  for (long environment : {0L, 2L, 3L, 4L, -1L})
    EXPECT_EQ(KORULogService::uploadURL(environment), test) << environment;
}

TEST(GZip, RoundTripAndEdgeCases) {
  kit::Bytes text = kit::toBytes(std::string(5000, 'a') + "tail");
  auto packed = compressGZip(text);
  ASSERT_TRUE(packed);
  // The first two bytes are the gzip magic number.
  EXPECT_EQ((*packed)[0], 0x1f);
  EXPECT_EQ((*packed)[1], 0x8b);
  EXPECT_EQ(gunzip(kit::toString(*packed)), kit::toString(text));
  EXPECT_EQ(decompressGZip(*packed), text);
  // Empty input gives nullopt rather than an empty stream.
  EXPECT_FALSE(compressGZip({}));
  // A stream cut off inside its header is refused.
  EXPECT_FALSE(decompressGZip(kit::Bytes{0x1f, 0x8b, 0, 1, 2}));
  EXPECT_FALSE(decompressGZip(kit::Bytes{0x40, 0, 0, 0, 1}));  // length of 2^30: refused
}
