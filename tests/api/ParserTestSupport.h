#pragma once
// Parsers read the stored answer of a request; these tests hand it one directly, in a fresh app
// sandbox for the caches.

#include <gtest/gtest.h>

#include "api/JSONExtensions.h"
#include "api/KestrovaRequest.h"
#include "kit/foundation/AppFolders.h"
#include "kit/foundation/UserDefaults.h"
#include "support/TestSupport.h"

namespace apitest {

// Stores `json` as the request's answer with result code `code`.
inline void answer(kestrova::KestrovaRequest& request, std::string_view json, int32_t code = 0) {
  request.setResultDictionary(kestrova::objectFromJSONString(json));
  request.setResultCode(code);
}

inline kit::Value json(std::string_view text) { return kestrova::objectFromJSONString(text).value(); }

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::AppFolders::configure(dir.path(), "com.varno.finance");
    kit::UserDefaults::resetStandard();
  }
  // As after a restart of the app: the store is read again from its file.
  void restart() { kit::UserDefaults::resetStandard(); }

  testsupport::TempDir dir;
};

}  // namespace apitest
