/*
 * Tests the shared image loader, its memory and disk cache, and ImageView's URL loading against a
 * local sample HTTP service. The fixture installs a fresh loader on a temporary folder, starts the
 * service, and reinstalls the previous shared loader afterwards. Requests go out only once the
 * main loop runs, and waitFor spins that loop until a condition holds. The tests cover placeholder
 * then image, failures that are neither cached nor remembered, and superseded loads. They also
 * cover memory and disk hits across a relaunch, request sharing and cancellation, and the cache's
 * LRU eviction and disk trimming on their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kit/graphics/ImageCodec.h"
#include "kit/security/Digest.h"
#include "kit/ui/ImageCache.h"
#include "kit/ui/ImageLoader.h"
#include "kit/ui/ImageView.h"
#include "sample-service/SampleService.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Encodes a square, pixels wide and high, filled with one colour, as PNG, and returns the bytes as
// a string body for the service.
std::string pngBytes(kit::Color color, int pixels) {
  const kit::Bytes png = kit::encodePng(kit::Image::filled(color, kit::Size{double(pixels), double(pixels)}));
  return std::string(png.begin(), png.end());
}

// A 200 answer with a PNG content type and that body.
sampleservice::Answer pngAnswer(kit::Color color, int pixels) {
  return sampleservice::Answer{200, {{"Content-Type", "image/png"}}, pngBytes(color, pixels)};
}

// Each call makes a new object, so a pointer comparison checks that this exact placeholder is the
// one still shown.
kit::ImagePtr placeholderImage() {
  auto image = std::make_shared<kit::Image>(kit::Image::filled(kit::Color{0.5, 0.5, 0.5, 1}, {2, 2}));
  image->setName("placeholder");
  return image;
}

const kit::Color kRed{1, 0, 0, 1};
const kit::Color kBlue{0, 0, 1, 1};

class ImageLoadingTest : public ::testing::Test {
 protected:
  ImageLoadingTest() {
    // The loader that setShared hands back is kept so the destructor can reinstall it.
    previous_ = kit::ImageLoader::setShared(kit::ImageLoader::make(cacheFolder()));
    EXPECT_TRUE(service.start()) << service.lastError();
  }
  ~ImageLoadingTest() override {
    service.stop();
    kit::ImageLoader::setShared(previous_);
  }

  fs::path cacheFolder() const { return dir_ / "images"; }
  std::string url(const std::string& path) const { return service.httpBase() + path; }

  // A fresh loader on the same disk folder: what a new launch of the app sees.
  void relaunchLoader() { kit::ImageLoader::setShared(kit::ImageLoader::make(cacheFolder())); }

  // runUntil spins the main loop on pred and returns a bool, which the tests assert.
  static bool waitFor(const std::function<bool()>& pred) { return kit::RunLoop::main().runUntil(pred); }
  // Checks both the pixel width and the first pixel's colour against a 1x1 fill, so an image of
  // the right colour but the wrong size does not count.
  static bool shows(const kit::ImageView& view, kit::Color color, int pixels) {
    const auto& image = view.image();
    return image && image->pixelWidth() == pixels &&
           image->pixelAt(0, 0) == kit::Image::filled(color, {1, 1}).pixelAt(0, 0);
  }
  // The disk is looked at first, so the request goes out only once the main loop has run.
  bool waitForRequests(size_t count) {
    return waitFor([&] { return service.requests().size() >= count; });
  }
  size_t requestsFor(const std::string& path) const {
    const auto all = service.requests();
    // Counts logged requests by path; this is how the tests tell a cache hit (no new request) from
    // a fetch.
    return std::count_if(all.begin(), all.end(), [&](const auto& r) { return r.path == path; });
  }

  // Declared before the folder and the service, so it is constructed first and destroyed last.
  testsupport::ManualTime time_;
  testsupport::TempDir dir_;
  sampleservice::SampleService service;
  std::shared_ptr<kit::ImageLoader> previous_;
};

TEST_F(ImageLoadingTest, ShowsThePlaceholderThenTheImageAndKeepsItOnDiskUnderAHashedName) {
  service.on("GET", "/logo.png", pngAnswer(kRed, 6));
  auto placeholder = placeholderImage();
  auto view = std::make_shared<kit::ImageView>();

  view->setImageURL(url("/logo.png"), placeholder);
  EXPECT_EQ(view->image(), placeholder);
  EXPECT_TRUE(view->isLoadingImage());
  EXPECT_EQ(view->imageURL(), url("/logo.png"));

  ASSERT_TRUE(waitFor([&] { return shows(*view, kRed, 6); }));
  EXPECT_FALSE(view->isLoadingImage());
  // Worked number: 6 pixels at scale 2 give 3 points.
  EXPECT_EQ(view->image()->size(), (kit::Size{3, 3}));  // decoded at the screen's scale of 2
  EXPECT_EQ(requestsFor("/logo.png"), 1u);

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(cacheFolder())) names.push_back(entry.path().filename());
  // Exactly one file is on disk, named by the SHA-256 hex of the full address.
  EXPECT_EQ(names, std::vector<std::string>{kit::sha256Hex(url("/logo.png"))});
}

TEST_F(ImageLoadingTest, AFailedLoadKeepsThePlaceholderAndIsNotCached) {
  sampleservice::SampleService closed;
  ASSERT_TRUE(closed.start());
  // The address of a stopped service gives a connection that is refused.
  const std::string refused = closed.httpBase() + "/gone.png";
  closed.stop();
  service.on("GET", "/missing.png", sampleservice::Answer{404, {}, pngBytes(kRed, 4)});
  service.on("GET", "/text.png", sampleservice::Answer{200, {{"Content-Type", "image/png"}}, "not an image"});

  // Four ways to fail: a 404 even with PNG bytes, a 200 whose body does not decode, a refused
  // connection, and an empty address.
  for (const std::string& address : {url("/missing.png"), url("/text.png"), refused, std::string()}) {
    SCOPED_TRACE(address);
    auto placeholder = placeholderImage();
    auto view = std::make_shared<kit::ImageView>();
    view->setImageURL(address, placeholder);
    ASSERT_TRUE(waitFor([&] { return !view->isLoadingImage(); }));
    // Runs anything still queued, so a late delivery would show before the checks.
    kit::RunLoop::main().fastForward();
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(kit::ImageLoader::shared()->cachedImage(address), nullptr);
  }
  // No failure wrote anything to disk.
  EXPECT_FALSE(fs::exists(cacheFolder()) && !fs::is_empty(cacheFolder()));

  // Failures are not remembered: the next ask goes out again.
  auto view = std::make_shared<kit::ImageView>();
  view->setImageURL(url("/missing.png"), placeholderImage());
  ASSERT_TRUE(waitFor([&] { return !view->isLoadingImage(); }));
  // A second request proves the 404 was not remembered.
  EXPECT_EQ(requestsFor("/missing.png"), 2u);
}

TEST_F(ImageLoadingTest, ANewerLoadOrSetImageSupersedesTheStalledOne) {
  service.on("GET", "/first.png", pngAnswer(kRed, 4));
  service.on("GET", "/second.png", pngAnswer(kBlue, 8));
  // stall holds the answer for this path until releaseStalled.
  service.stall("GET", "/first.png");
  auto loader = kit::ImageLoader::shared();

  // A reused row: asked for the first picture, then for the second before the first came.
  auto cell = std::make_shared<kit::ImageView>();
  cell->setImageURL(url("/first.png"), placeholderImage());
  ASSERT_TRUE(waitForRequests(1));
  cell->setImageURL(url("/second.png"), placeholderImage());
  // Re-pointing the cell dropped its wait on the first address, leaving only the second load
  // pending.
  EXPECT_EQ(loader->pendingCount(), 1u);  // the first one was dropped
  ASSERT_TRUE(waitFor([&] { return shows(*cell, kBlue, 8); }));

  // The first answer is now free to come; a fresh view proves it arrives, the cell never takes it.
  service.releaseStalled();
  auto other = std::make_shared<kit::ImageView>();
  other->setImageURL(url("/first.png"));
  ASSERT_TRUE(waitFor([&] { return shows(*other, kRed, 4); }));
  // Flushes the loop, so any stray delivery of the first image to the cell would already have
  // happened.
  kit::RunLoop::main().fastForward();
  EXPECT_TRUE(shows(*cell, kBlue, 8));
  EXPECT_EQ(cell->imageURL(), url("/second.png"));

  // setImage() supersedes too.
  service.stall("GET", "/third.png");
  service.on("GET", "/third.png", pngAnswer(kRed, 2));
  cell->setImageURL(url("/third.png"), placeholderImage());
  auto own = placeholderImage();
  // setImage clears the URL and the loading state, so the released third answer reaches only the
  // probe.
  cell->setImage(own);
  EXPECT_FALSE(cell->isLoadingImage());
  EXPECT_TRUE(cell->imageURL().empty());
  service.releaseStalled();
  auto probe = std::make_shared<kit::ImageView>();
  probe->setImageURL(url("/third.png"));
  ASSERT_TRUE(waitFor([&] { return shows(*probe, kRed, 2); }));
  kit::RunLoop::main().fastForward();
  EXPECT_EQ(cell->image(), own);
}

TEST_F(ImageLoadingTest, ACachedAddressShowsAtOnceFromMemoryAndAfterARelaunchFromDisk) {
  service.on("GET", "/cached.png", pngAnswer(kBlue, 4));
  auto first = std::make_shared<kit::ImageView>();
  first->setImageURL(url("/cached.png"), placeholderImage());
  ASSERT_TRUE(waitFor([&] { return shows(*first, kBlue, 4); }));

  auto second = std::make_shared<kit::ImageView>();
  second->setImageURL(url("/cached.png"), placeholderImage());
  // A memory hit sets the image inside setImageURL itself, with no turn of the loop.
  EXPECT_TRUE(shows(*second, kBlue, 4));  // no waiting at all
  EXPECT_FALSE(second->isLoadingImage());

  relaunchLoader();
  auto third = std::make_shared<kit::ImageView>();
  auto placeholder = placeholderImage();
  third->setImageURL(url("/cached.png"), placeholder);
  // After a relaunch the memory is empty, so the placeholder shows first while the disk is read on
  // the loop, still without a request.
  EXPECT_EQ(third->image(), placeholder);
  ASSERT_TRUE(waitFor([&] { return shows(*third, kBlue, 4); }));
  EXPECT_EQ(requestsFor("/cached.png"), 1u);

  // A damaged file is fetched afresh and replaced.
  relaunchLoader();
  {
    // Overwrites the cached file with bytes that do not decode.
    std::ofstream damaged(kit::ImageLoader::shared()->cache().diskPath(url("/cached.png")), std::ios::trunc);
    damaged << "garbage";
  }
  auto fourth = std::make_shared<kit::ImageView>();
  fourth->setImageURL(url("/cached.png"), placeholderImage());
  ASSERT_TRUE(waitFor([&] { return shows(*fourth, kBlue, 4); }));
  // The damaged file caused a second fetch, and the file now holds the fresh PNG bytes.
  EXPECT_EQ(requestsFor("/cached.png"), 2u);
  EXPECT_EQ(kit::ImageLoader::shared()->cache().diskData(url("/cached.png")),
            kit::toBytes(pngBytes(kBlue, 4)));
}

TEST_F(ImageLoadingTest, ViewsAskingForOneAddressShareOneRequestAndADestroyedViewIsLeftAlone) {
  service.on("GET", "/shared.png", pngAnswer(kRed, 4));
  service.stall("GET", "/shared.png");
  auto a = std::make_shared<kit::ImageView>();
  auto b = std::make_shared<kit::ImageView>();
  auto gone = std::make_shared<kit::ImageView>();
  a->setImageURL(url("/shared.png"), placeholderImage());
  b->setImageURL(url("/shared.png"), placeholderImage());
  // The same view asking again does not add a second request.
  a->setImageURL(url("/shared.png"), placeholderImage());  // a row updated twice
  gone->setImageURL(url("/shared.png"), placeholderImage());
  ASSERT_TRUE(waitForRequests(1));
  // A waiting view is destroyed after the request is out; the remaining views still get the image.
  gone.reset();
  service.releaseStalled();

  ASSERT_TRUE(waitFor([&] { return shows(*a, kRed, 4) && shows(*b, kRed, 4); }));
  EXPECT_EQ(requestsFor("/shared.png"), 1u);
  // No pending entry is left once the shared request is delivered.
  EXPECT_EQ(kit::ImageLoader::shared()->pendingCount(), 0u);

  // Every waiter gone: the request is cancelled and the answer is never decoded into a view.
  service.stall("GET", "/lonely.png");
  service.on("GET", "/lonely.png", pngAnswer(kBlue, 4));
  auto lonely = std::make_shared<kit::ImageView>();
  lonely->setImageURL(url("/lonely.png"), placeholderImage());
  // Two requests in total: the shared one and this one.
  ASSERT_TRUE(waitForRequests(2));
  lonely.reset();
  // Releasing the last waiter cancels the pending load at once.
  EXPECT_EQ(kit::ImageLoader::shared()->pendingCount(), 0u);
  service.releaseStalled();
}

TEST(ImageCache, MemoryDropsTheLeastRecentlyUsedBeyondItsLimit) {
  auto image = [](int pixels) {
    return std::make_shared<const kit::Image>(kit::Image::filled(kRed, {double(pixels), double(pixels)}));
  };
  // Worked number: the limit is 3*16*4 = 192. A 4x4 image is 16 pixels at 4 bytes, costing 64, so
  // three fit.
  kit::ImageCache cache({}, 3 * 16 * 4);  // three 4x4 images
  cache.storeInMemory("a", image(4));
  cache.storeInMemory("b", image(4));
  cache.storeInMemory("c", image(4));
  // Reading a refreshes its recency, so b becomes the least recently used and is evicted when d
  // arrives.
  ASSERT_NE(cache.memoryImage("a"), nullptr);  // now the most recent
  cache.storeInMemory("d", image(4));
  EXPECT_EQ(cache.memoryImage("b"), nullptr);
  EXPECT_NE(cache.memoryImage("a"), nullptr);
  EXPECT_NE(cache.memoryImage("c"), nullptr);
  EXPECT_NE(cache.memoryImage("d"), nullptr);
  EXPECT_EQ(cache.memoryCost(), 3u * 64);

  // An 8x8 image costs 256, above the 192 limit, so it is not stored and nothing is evicted.
  cache.storeInMemory("huge", image(8));  // larger than the whole limit
  EXPECT_EQ(cache.memoryImage("huge"), nullptr);
  EXPECT_EQ(cache.memoryCount(), 3u);
  cache.storeInMemory("a", image(2));  // replacing re-costs
  // a's 64 is replaced by a 2x2 image at 16, so c and d at 64 each plus 16 give 144.
  EXPECT_EQ(cache.memoryCost(), 2u * 64 + 16);
}

TEST(ImageCache, DiskNamesAreDigestsAndTrimmingDropsTheOldestFiles) {
  testsupport::TempDir dir;
  kit::ImageCache cache(dir / "images");
  // An address with separators, dots and a query still maps to one file inside the folder, named
  // by its digest.
  const std::string address = "http://h/../../etc/passwd?x=/y";
  EXPECT_EQ(cache.diskPath(address), dir / "images" / kit::sha256Hex(address));
  EXPECT_EQ(cache.diskData(address), std::nullopt);

  const kit::Bytes hundred(100, 7);
  for (const char* name : {"old", "middle", "new"}) ASSERT_TRUE(cache.storeOnDisk(name, hundred));
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(cache.diskPath("old"), now - std::chrono::hours(3));
  fs::last_write_time(cache.diskPath("middle"), now - std::chrono::hours(2));
  fs::last_write_time(cache.diskPath("new"), now - std::chrono::hours(1));
  // The three 100-byte files total 300; trimming to 250 removes the oldest by write time, old,
  // which leaves 200.
  cache.trimDisk(250);
  EXPECT_FALSE(cache.diskData("old"));
  EXPECT_EQ(cache.diskData("middle"), hundred);
  EXPECT_EQ(cache.diskData("new"), hundred);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "images"), fs::directory_iterator()), 2);

  // Built with an empty folder path, the cache has no disk, and storeOnDisk returns false.
  kit::ImageCache memoryOnly({});
  EXPECT_FALSE(memoryOnly.storeOnDisk(address, hundred));
}

}  // namespace
