#include <gtest/gtest.h>
// libjpeg's header needs size_t and FILE declared first.
#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>
#include <cstddef>
#include <cstdio>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define KESTROVA_ALLOCATOR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_ALLOCATOR_HOOKS 1
#endif
#endif
#ifdef KESTROVA_ALLOCATOR_HOOKS
#include <sanitizer/allocator_interface.h>
#endif

#include "kit/foundation/FileIO.h"
#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"
#include "kit/graphics/ImageTransforms.h"
#include "support/TestSupport.h"

namespace kit {
namespace {

// A picture with detail, so JPEG quality shows in its size: a gradient with circles on it.
Image photoLike(int width, int height) {
  GraphicsContext context(Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  const double components[] = {0.9, 0.3, 0.1, 1, 0.1, 0.4, 0.9, 1};
  context.drawLinearGradient(LinearGradient::fromComponents(components, nullptr, 2), {0, 0},
                             {static_cast<double>(width), static_cast<double>(height)}, true, true);
  for (int i = 0; i < 12; ++i) {
    context.setFillColor(Color::rgba((i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0, 0.8));
    context.fillEllipse(Rect(i * width / 14.0, (i % 4) * height / 5.0, width / 5.0, height / 5.0));
  }
  return context.image();
}

// The largest single block the process allocates (any thread, malloc and new alike) while one of
// these is alive, as the address sanitizer's allocator sees it: what a decoder really took, beyond its
// own accounting. None in a build without the sanitizer.
class LargestAllocation {
 public:
  LargestAllocation() {
    installed();
    largest().store(0);
    watching().store(true);
  }
  ~LargestAllocation() { watching().store(false); }
  LargestAllocation(const LargestAllocation&) = delete;
  LargestAllocation& operator=(const LargestAllocation&) = delete;

  std::optional<std::size_t> bytes() const {
#ifdef KESTROVA_ALLOCATOR_HOOKS
    return largest().load();
#else
    return std::nullopt;
#endif
  }

 private:
  static std::atomic<bool>& watching() {
    static std::atomic<bool> on{false};
    return on;
  }
  static std::atomic<std::size_t>& largest() {
    static std::atomic<std::size_t> size{0};
    return size;
  }
  static void installed() {
#ifdef KESTROVA_ALLOCATOR_HOOKS
    static const bool once = [] {
      __sanitizer_install_malloc_and_free_hooks(
          [](const volatile void*, std::size_t size) {
            if (!watching().load()) return;
            std::size_t seen = largest().load();
            while (size > seen && !largest().compare_exchange_weak(seen, size)) {
            }
          },
          [](const volatile void*) {});
      return true;
    }();
    (void)once;
#endif
  }
};

// Marks the four corners with different colours to follow them through turns.
Image cornerMarked(int width, int height) {
  Image image =
      Image::filled(Color::white(), Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  auto set = [&](int x, int y, Color c) {
    image.pixels()[static_cast<size_t>(y) * width + x] = premultiply(c);
  };
  set(0, 0, Color::rgba(1, 0, 0));                   // top left red
  set(width - 1, 0, Color::rgba(0, 1, 0));           // top right green
  set(0, height - 1, Color::rgba(0, 0, 1));          // bottom left blue
  set(width - 1, height - 1, Color::rgba(0, 0, 0));  // bottom right black
  return image;
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kBlack{0, 0, 0, 255};

TEST(ImageCodecTest, PngRoundTripKeepsPixelsAndAlpha) {
  Image image = photoLike(40, 30);
  image.pixels()[0] = premultiply(Color::rgba(1, 0, 0, 0.5));
  const Bytes png = encodePng(image);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(sniffImageFormat(std::string_view(reinterpret_cast<const char*>(png.data()), png.size())),
            ImageFormat::Png);
  Error error;
  auto decoded = decodeImage(png, 2.0, &error);
  ASSERT_TRUE(decoded) << error.localizedDescription;
  EXPECT_EQ(decoded->pixelWidth(), 40);
  EXPECT_EQ(decoded->pixelHeight(), 30);
  EXPECT_EQ(decoded->size(), (Size{20, 15}));
  EXPECT_EQ(decoded->pixelAt(0, 0), (Pixel{255, 0, 0, 128}));
  for (int y = 0; y < 30; y += 7)
    for (int x = 1; x < 40; x += 5) {
      EXPECT_EQ(decoded->pixelValue(x, y), image.pixelValue(x, y));
    }
}

TEST(ImageCodecTest, LowerJpegQualityGivesFewerBytesAndStillDecodes) {
  const Image image = photoLike(160, 120);
  const Bytes best = encodeJpeg(image, 0.95);
  const Bytes medium = encodeJpeg(image, 0.6);
  const Bytes low = encodeJpeg(image, 0.1);
  ASSERT_FALSE(low.empty());
  EXPECT_GT(best.size(), medium.size());
  EXPECT_GT(medium.size(), low.size());
  auto decoded = decodeImage(best);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->pixelWidth(), 160);
  EXPECT_EQ(decoded->pixelHeight(), 120);
  const Pixel original = image.pixelAt(80, 100), again = decoded->pixelAt(80, 100);
  EXPECT_NEAR(again.red, original.red, 12);
  EXPECT_NEAR(again.green, original.green, 12);
  EXPECT_NEAR(again.blue, original.blue, 12);
}

TEST(ImageCodecTest, JpegShowsTransparencyOnWhite) {
  const Image clear(8, 8, 1);
  auto decoded = decodeImage(encodeJpeg(clear, 0.9));
  ASSERT_TRUE(decoded);
  EXPECT_GE(decoded->pixelAt(4, 4).red, 250);
  EXPECT_EQ(decoded->pixelAt(4, 4).alpha, 255);
}

TEST(ImageCodecTest, RefusesWhatItCannotDecode) {
  struct Case {
    std::string data;
    long code;
  };
  const Case cases[] = {
      {std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13), kGraphicsErrorCorrupt},  // no picture in it
      {"plain text", kGraphicsErrorUnsupported},
      {"", kGraphicsErrorUnsupported},
      {std::string("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16), kGraphicsErrorCorrupt},
      {std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), kGraphicsErrorCorrupt},
  };
  for (const auto& c : cases) {
    Error error;
    EXPECT_FALSE(decodeImage(std::string_view(c.data), 1.0, &error)) << c.data;
    EXPECT_EQ(error.domain, kGraphicsErrorDomain);
    EXPECT_EQ(error.code, c.code) << c.data;
  }
  EXPECT_EQ(sniffImageFormat("GIF87a...."), ImageFormat::Gif);
  EXPECT_TRUE(encodePng(Image()).empty());
  EXPECT_TRUE(encodeJpeg(Image(), 0.5).empty());
}

TEST(ImageCodecTest, TruncatedPngFailsCleanly) {
  const Bytes png = encodePng(photoLike(30, 30));
  Error error;
  EXPECT_FALSE(
      decodeImage(std::string_view(reinterpret_cast<const char*>(png.data()), png.size() / 2), 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorCorrupt);
}

std::string_view text(const Bytes& data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

void putBigEndian(std::string& data, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    data[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// A valid small PNG whose header then claims another size, with the header's checksum made right.
std::string pngClaiming(std::uint32_t width, std::uint32_t height) {
  std::string png(text(encodePng(photoLike(4, 3))));
  putBigEndian(png, 16, width, 4);  // after the signature, IHDR's length and type
  putBigEndian(png, 20, height, 4);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  putBigEndian(png, 29, crc, 4);
  return png;
}

// A valid small JPEG whose frame header then claims another size.
std::string jpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg(text(encodeJpeg(photoLike(8, 8), 0.8)));
  const auto frame = jpeg.find("\xff\xc0");
  EXPECT_NE(frame, std::string::npos);
  putBigEndian(jpeg, frame + 5, height, 2);  // after the marker, the length and the precision
  putBigEndian(jpeg, frame + 7, width, 2);
  return jpeg;
}

// A progressive JPEG, made with libjpeg directly since our encoder writes baseline only.
std::string progressiveJpeg(int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    for (std::size_t x = 0; x < row.size(); ++x)
      row[x] = static_cast<JSAMPLE>(x * 7 + info.next_scanline * 13);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

TEST(ImageCodecTest, RefusesClaimedSizesOverThePixelBudgetBeforeDecoding) {
  struct Case {
    std::string name;
    std::string data;
  };
  const Case cases[] = {
      {"PNG 16384 x 16384", pngClaiming(16384, 16384)},   {"PNG 1000000 x 41", pngClaiming(1000000, 41)},
      {"PNG just over", pngClaiming(8000, 5001)},         {"JPEG 16384 x 16384", jpegClaiming(16384, 16384)},
      {"JPEG 65500 x 65500", jpegClaiming(65500, 65500)}, {"JPEG just over", jpegClaiming(5001, 8000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LT(c.data.size(), 1000u);
    Error error;
    EXPECT_FALSE(decodeImage(std::string_view(c.data), 1.0, &error));
    EXPECT_EQ(error.domain, kGraphicsErrorDomain);
    EXPECT_EQ(error.code, kGraphicsErrorTooLarge) << error.localizedDescription;
  }
  // The budget itself is generous: a large photo is well inside it.
  EXPECT_GE(kMaxDecodedPixels, 4032u * 3024u * 3);
  // The same patching within the budget gives an ordinary decoding failure (the pixels are missing).
  Error error;
  EXPECT_FALSE(decodeImage(std::string_view(pngClaiming(40, 30)), 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorCorrupt);
}

TEST(ImageCodecTest, DataCutShortAnywhereIsCorruptNotAPartialImage) {
  struct Case {
    std::string name;
    std::string data;
    std::size_t from;  // the first cut that still names the format
  };
  const Case cases[] = {
      {"PNG", std::string(text(encodePng(photoLike(24, 16)))), 8},
      {"baseline JPEG", std::string(text(encodeJpeg(photoLike(24, 16), 0.9))), 3},
      {"progressive JPEG", progressiveJpeg(24, 16), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(decodeImage(std::string_view(c.data)));
    for (std::size_t cut = c.from; cut < c.data.size(); ++cut) {
      Error error;
      const bool decoded = decodeImage(std::string_view(c.data).substr(0, cut), 1.0, &error).has_value();
      EXPECT_FALSE(decoded) << "cut at " << cut << " of " << c.data.size();
      if (!decoded) {
        EXPECT_EQ(error.code, kGraphicsErrorCorrupt) << "cut at " << cut;
      }
    }
    // Bytes after the end of a complete image are harmless.
    EXPECT_TRUE(decodeImage(std::string_view(c.data + "trailing bytes")));
  }
}

TEST(ImageCodecTest, InterlacedPalettePngWithTransparencyDecodesToRgba) {
  // A palette of four colours, the last one transparent, 2 bits a pixel, interlaced: what libpng's
  // expansions and the interlace passes have to put together.
  auto chunk = [](std::string type, const std::string& body) {
    std::string out(4, '\0');
    putBigEndian(out, 0, body.size(), 4);
    out += type + body;
    std::string crc(4, '\0');
    const std::string covered = type + body;
    putBigEndian(crc, 0, crc32(0, reinterpret_cast<const Bytef*>(covered.data()), covered.size()), 4);
    return out + crc;
  };
  std::string header(13, '\0');
  putBigEndian(header, 0, 3, 4);  // 3 x 2
  putBigEndian(header, 4, 2, 4);
  header[8] = 2;   // bit depth
  header[9] = 3;   // palette
  header[12] = 1;  // interlaced
  const std::string palette(
      "\xff\x00\x00"
      "\x00\xff\x00"
      "\x00\x00\xff"
      "\x00\x00\x00",
      12);
  const std::string transparency("\xff\xff\xff\x00", 4);
  // Adam7 passes for 3 x 2: pass 1 (0,0), pass 4 (2,0), pass 6 (1,0), pass 7 the row y=1; the
  // others are empty. Each row is a filter byte and its 2-bit indices.
  std::string raw;
  raw += std::string("\x00\x00", 2);  // pass 1: index 0 (red)
  raw += std::string("\x00\x40", 2);  // pass 4: index 1 (green)
  raw += std::string("\x00\x80", 2);  // pass 6: index 2 (blue)
  raw += std::string("\x00\xe4", 2);  // pass 7: 3, 2, 1 (clear, blue, green)
  Bytef packed[64];
  uLongf packedSize = sizeof packed;
  ASSERT_EQ(compress(packed, &packedSize, reinterpret_cast<const Bytef*>(raw.data()), raw.size()), Z_OK);
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) +
                          chunk("PLTE", palette) + chunk("tRNS", transparency) +
                          chunk("IDAT", std::string(reinterpret_cast<const char*>(packed), packedSize)) +
                          chunk("IEND", "");
  Error error;
  auto image = decodeImage(std::string_view(png), 1.0, &error);
  ASSERT_TRUE(image) << error.localizedDescription;
  ASSERT_EQ(image->pixelWidth(), 3);
  ASSERT_EQ(image->pixelHeight(), 2);
  EXPECT_EQ(image->pixelAt(0, 0), kRed);
  EXPECT_EQ(image->pixelAt(2, 0), kGreen);
  EXPECT_EQ(image->pixelAt(1, 0), kBlue);
  EXPECT_EQ(image->pixelAt(0, 1).alpha, 0);
  EXPECT_EQ(image->pixelAt(1, 1), kBlue);
  EXPECT_EQ(image->pixelAt(2, 1), kGreen);
}

TEST(ImageCodecTest, JpegWithEndlessScansIsRefused) {
  // The last scan of a progressive JPEG repeated past any real file's count: each repeat only
  // warns, so without a limit the decoder would work through all of them.
  const std::string jpeg = progressiveJpeg(8, 8);
  const auto lastScan = jpeg.rfind("\xff\xda");
  const auto end = jpeg.rfind("\xff\xd9");
  ASSERT_NE(lastScan, std::string::npos);
  ASSERT_EQ(end, jpeg.size() - 2);
  const std::string scan = jpeg.substr(lastScan, end - lastScan);
  std::string few = jpeg.substr(0, end);
  for (int i = 0; i < 20; ++i) few += scan;
  EXPECT_TRUE(decodeImage(std::string_view(few + "\xff\xd9")));
  std::string endless = jpeg.substr(0, end);
  for (int i = 0; i < 1200; ++i) endless += scan;
  Error error;
  EXPECT_FALSE(decodeImage(std::string_view(endless + "\xff\xd9"), 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorCorrupt);
  EXPECT_EQ(error.localizedDescription, "too many JPEG scans");
}

TEST(ImageCodecTest, JpegWorkIsBudgetedByScansTimesPixels) {
  // Far fewer repeated scans than the count limit, but over an image large enough that each is a
  // pass of millions of pixels.
  const std::string jpeg = progressiveJpeg(1600, 1600);
  const auto lastScan = jpeg.rfind("\xff\xda");
  const auto end = jpeg.rfind("\xff\xd9");
  ASSERT_NE(lastScan, std::string::npos);
  const std::string scan = jpeg.substr(lastScan, end - lastScan);
  EXPECT_TRUE(decodeImage(std::string_view(jpeg)));
  std::string heavy = jpeg.substr(0, end);
  for (int i = 0; i < 300; ++i) heavy += scan;
  Error error;
  EXPECT_FALSE(decodeImage(std::string_view(heavy + "\xff\xd9"), 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorCorrupt);
  EXPECT_EQ(error.localizedDescription, "JPEG takes too much work to decode");
}

// A grey-only baseline JPEG (one component), made with libjpeg directly.
std::string greyJpeg(int width, int height, JSAMPLE level) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width), level);
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

// A PNG of the given size, 8-bit RGBA, every row a filter byte and zeros: deflate packs the
// rows about a thousand to one, so a few hundred kilobytes claim a picture of 160 MB.
std::string zeroRowsPng(std::uint32_t width, std::uint32_t height) {
  auto chunk = [](const std::string& type, const std::string& body) {
    std::string out(4, '\0');
    putBigEndian(out, 0, body.size(), 4);
    out += type + body;
    std::string crc(4, '\0');
    const std::string covered = type + body;
    putBigEndian(crc, 0, crc32(0, reinterpret_cast<const Bytef*>(covered.data()), covered.size()), 4);
    return out + crc;
  };
  std::string header(13, '\0');
  putBigEndian(header, 0, width, 4);
  putBigEndian(header, 4, height, 4);
  header[8] = 8;  // bit depth
  header[9] = 6;  // RGBA
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
  const std::vector<Bytef> row(static_cast<std::size_t>(width) * 4 + 1, 0);
  std::string packed;
  std::vector<Bytef> out(1 << 16);
  for (std::uint32_t y = 0; y < height; ++y) {
    stream.next_in = const_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      result = deflate(&stream, flush);
      packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

// A small progressive JPEG whose frame header then claims another size.
std::string progressiveJpegClaiming(std::uint16_t width, std::uint16_t height) {
  std::string jpeg = progressiveJpeg(16, 16);
  const auto frame = jpeg.find("\xff\xc2");
  EXPECT_NE(frame, std::string::npos);
  putBigEndian(jpeg, frame + 5, height, 2);
  putBigEndian(jpeg, frame + 7, width, 2);
  return jpeg;
}

TEST(ImageCodecTest, DecodingHoldsThePixelsAndAFewRowsNotASecondCopy) {
  struct Case {
    std::string name;
    std::string data;
    int width, height;
    std::uint64_t wholePicture;  // what the JPEG library must keep beside the pixels
  };
  const Image photo = photoLike(300, 200);
  const Case cases[] = {
      {"PNG", std::string(text(encodePng(photo))), 300, 200, 0},
      {"baseline JPEG", std::string(text(encodeJpeg(photo, 0.9))), 300, 200, 0},
      {"grey JPEG", greyJpeg(300, 200, 200), 300, 200, 0},
      // Every coefficient of a 4:2:0 picture: 38 x 25 luma blocks, 19 x 13 of each chroma, 128 bytes each.
      {"progressive JPEG", progressiveJpeg(300, 200), 300, 200, (38 * 26 + 2 * 19 * 13) * 128},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Error error;
    DecodeStats stats;
    const auto image = decodeImage(std::string_view(c.data), 1.0, &error, &stats);
    ASSERT_TRUE(image) << error.localizedDescription;
    ASSERT_EQ(image->pixelWidth(), c.width);
    const std::uint64_t pixels = std::uint64_t{4} * c.width * c.height;
    EXPECT_GE(stats.peakBytes, pixels + c.wholePicture);
    // Rows only beside that: well under what a second buffer of the picture would take.
    EXPECT_LT(stats.peakBytes, pixels + c.wholePicture + pixels / 4);
  }
  // Grey comes out as grey, opaque.
  const auto grey = decodeImage(std::string_view(cases[2].data));
  ASSERT_TRUE(grey);
  EXPECT_NEAR(grey->pixelAt(150, 100).red, 200, 2);
  EXPECT_EQ(grey->pixelAt(150, 100).red, grey->pixelAt(150, 100).blue);
  EXPECT_EQ(grey->pixelAt(150, 100).alpha, 255);
}

TEST(ImageCodecTest, ACompressedHugePictureStaysUnderTheMemoryCap) {
  // 6300 x 6300 pixels of zeros in about 150 kB: inside the pixel budget, so it decodes, holding
  // the picture once.
  const std::string png = zeroRowsPng(6300, 6300);
  ASSERT_LT(png.size(), 200'000u);
  Error error;
  DecodeStats stats;
  const auto image = decodeImage(std::string_view(png), 1.0, &error, &stats);
  ASSERT_TRUE(image) << error.localizedDescription;
  EXPECT_EQ(image->pixelAt(6299, 6299).alpha, 0);
  const std::uint64_t pixels = std::uint64_t{6300} * 6300 * 4;
  EXPECT_LE(stats.peakBytes, kMaxDecodeMemory);
  EXPECT_LT(stats.peakBytes, pixels + pixels / 100);

  // A progressive JPEG of that size would also keep every coefficient (another 120 MB): refused
  // from its header, before anything of that size is allocated.
  stats = DecodeStats{};
  EXPECT_FALSE(decodeImage(std::string_view(progressiveJpegClaiming(6300, 6300)), 1.0, &error, &stats));
  EXPECT_EQ(error.code, kGraphicsErrorTooLarge);
  EXPECT_EQ(error.localizedDescription, "image needs too much memory to decode");
  EXPECT_EQ(stats.peakBytes, 0u);
  // A smaller one fits: it is decoded as far as its data allows, its coefficients counted (with
  // bytes enough behind it for a bit a block, else it is refused before any work).
  stats = DecodeStats{};
  error = Error{};
  decodeImage(std::string_view(progressiveJpegClaiming(3000, 3000) + std::string(40'000, '\0')), 1.0, &error,
              &stats);
  EXPECT_NE(error.code, kGraphicsErrorTooLarge);
  EXPECT_GT(stats.peakBytes, std::uint64_t{3000} * 3000 * 4);
  EXPECT_LE(stats.peakBytes, kMaxDecodeMemory);
}

// A GIF made with giflib: `frames` pictures of the screen's size, each row's colour index
// (frame + y) % 4 from a four-colour map (or 0 throughout when `oneColour`); index 3 transparent
// when asked.
std::string gifOf(int width, int height, int frames, bool interlaced, bool transparent,
                  bool oneColour = false) {
  std::string out;
  int code = 0;
  GifFileType* gif = EGifOpen(
      &out,
      [](GifFileType* file, const GifByteType* data, int length) {
        static_cast<std::string*>(file->UserData)->append(reinterpret_cast<const char*>(data), length);
        return length;
      },
      &code);
  EXPECT_TRUE(gif);
  const GifColorType colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
  std::vector<GifPixelType> row(static_cast<std::size_t>(width));
  for (int frame = 0; frame < frames; ++frame) {
    if (transparent) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, 3};
      GifByteType extension[4];
      const auto length = EGifGCBToExtension(&control, extension);
      EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension), GIF_OK);
    }
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr), GIF_OK);
    // Interlaced rows go out in the interlaced order: what each row holds depends on its place.
    std::vector<int> order;
    if (interlaced) {
      for (int pass = 0; pass < 4; ++pass)
        for (int y = std::array{0, 4, 2, 1}[pass]; y < height; y += std::array{8, 8, 4, 2}[pass])
          order.push_back(y);
    } else {
      for (int y = 0; y < height; ++y) order.push_back(y);
    }
    for (int y : order) {
      std::fill(row.begin(), row.end(), static_cast<GifPixelType>(oneColour ? 0 : (frame + y) % 4));
      EXPECT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
    }
  }
  EXPECT_EQ(EGifCloseFile(gif, &code), GIF_OK);
  GifFreeMapObject(map);
  return out;
}

// `bytes` as GIF sub-blocks (at most 255 bytes each), without the empty block that ends them.
std::string gifSubBlocks(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); at += 255) {
    const std::string_view block = bytes.substr(at, 255);
    out += static_cast<char>(block.size());
    out += block;
  }
  return out;
}

// A GIF written byte by byte: a two-colour screen of the given size and one frame of its own size
// at the top left, whose LZW data is one pixel of colour 0 (clear, 0, end), padded with `padding`
// more bytes of data; `afterFrame` goes between the frame and the trailer.
std::string gifClaiming(int screenWidth, int screenHeight, int frameWidth, int frameHeight,
                        std::size_t padding = 0, std::string_view afterFrame = {}) {
  auto le16 = [](int v) {
    return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
  };
  std::string out = "GIF89a" + le16(screenWidth) + le16(screenHeight);
  out += std::string("\x80\x00\x00", 3);              // a global map of two colours
  out += std::string("\x00\x00\x00\xff\xff\xff", 6);  // black, white
  out += "\x2c" + le16(0) + le16(0) + le16(frameWidth) + le16(frameHeight) + std::string(1, '\0');
  out += std::string("\x02\x02\x44\x01", 4);  // code size 2; clear, 0, end
  out += gifSubBlocks(std::string(padding, '\0'));
  return out + '\0' + std::string(afterFrame) + ';';
}

// A comment extension holding `size` bytes of text.
std::string gifComment(std::size_t size) { return "\x21\xfe" + gifSubBlocks(std::string(size, 'c')) + '\0'; }

// The GIF with the last `cut` bytes of its first frame's LZW data left out, what is left of it in
// sub-blocks again.
std::string withFrameDataCut(std::string_view gif, std::size_t cut) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(gif.at(at)); };
  const auto mapBytes = [](unsigned flags) -> std::size_t { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0; };
  std::size_t at = 13 + mapBytes(byte(10));
  const auto skipSubBlocks = [&] {
    while (byte(at)) at += 1 + byte(at);
    ++at;
  };
  while (byte(at) == 0x21) {  // extensions before the frame
    at += 2;
    skipSubBlocks();
  }
  at += 10 + mapBytes(byte(at + 9)) + 1;  // the image descriptor, its map, the code size
  const std::size_t start = at;
  std::string data;
  for (; byte(at); at += 1 + byte(at)) data += gif.substr(at + 1, byte(at));
  data.resize(data.size() - cut);
  return std::string(gif.substr(0, start)) + gifSubBlocks(data) + std::string(gif.substr(at));
}

TEST(ImageCodecTest, GifDecodesItsFirstFrameWithItsTransparency) {
  struct Case {
    std::string name;
    std::string data;
  };
  const Case cases[] = {
      {"plain", gifOf(13, 11, 1, false, false)},
      {"interlaced", gifOf(13, 11, 1, true, false)},
      {"animation", gifOf(13, 11, 3, false, false)},
      {"transparent", gifOf(13, 11, 1, false, true)},
  };
  const Pixel expected[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sniffImageFormat(c.data), ImageFormat::Gif);
    Error error;
    DecodeStats stats;
    const auto image = decodeImage(std::string_view(c.data), 2.0, &error, &stats);
    ASSERT_TRUE(image) << error.localizedDescription;
    EXPECT_EQ(image->pixelWidth(), 13);
    EXPECT_EQ(image->pixelHeight(), 11);
    EXPECT_EQ(image->size().width, 6.5);
    EXPECT_GE(stats.peakBytes, 13u * 11 * 4);
    for (int y = 0; y < 11; ++y) {
      const Pixel p = image->pixelAt(5, y);
      if (c.name == "transparent" && y % 4 == 3) {
        EXPECT_EQ(p.alpha, 0) << y;
      } else {
        EXPECT_EQ(p, expected[y % 4]) << y;
      }
    }
  }
}

TEST(ImageCodecTest, GifRefusesWhatDoesNotDecodeAndKeepsToTheCaps) {
  const std::string gif = gifOf(40, 30, 1, false, false);
  for (std::size_t cut = 6; cut < gif.size() - 1; ++cut) {
    Error error;
    EXPECT_FALSE(decodeImage(std::string_view(gif).substr(0, cut), 1.0, &error)) << "cut at " << cut;
    EXPECT_EQ(error.domain, kGraphicsErrorDomain);
  }
  // A screen claiming more pixels than the budget, refused from its header.
  std::string huge = gif;
  huge[6] = huge[7] = huge[8] = huge[9] = '\xff';
  Error error;
  DecodeStats stats;
  EXPECT_FALSE(decodeImage(std::string_view(huge), 1.0, &error, &stats));
  EXPECT_EQ(error.code, kGraphicsErrorTooLarge);
  EXPECT_EQ(stats.peakBytes, 0u);
  // The caps hold for the screen and for the frame, each on its own: a screen over the cap with a
  // one-pixel frame, and a one-pixel screen with a frame over the cap.
  ASSERT_TRUE(decodeImage(gifClaiming(1, 1, 1, 1))) << "the pictures below are sound but for their sizes";
  struct Case {
    std::string name;
    std::string data;
    std::uint64_t maxPixels;
  };
  const Case caps[] = {
      {"screen over the general cap", gifClaiming(7000, 6000, 1, 1), kMaxDecodedPixels},
      {"screen over the caller's cap", gifClaiming(64, 64, 1, 1), 1000},
      {"frame over the general cap", gifClaiming(1, 1, 10000, 10000), kMaxDecodedPixels},
      {"frame over the caller's cap", gifClaiming(1, 1, 64, 64), 1000},
  };
  for (const auto& c : caps) {
    SCOPED_TRACE(c.name);
    error = Error{};
    stats = DecodeStats{};
    EXPECT_FALSE(decodeImageWithin(std::string_view(c.data), c.maxPixels, 1.0, &error, &stats));
    EXPECT_EQ(error.code, kGraphicsErrorTooLarge) << error.localizedDescription;
    EXPECT_EQ(stats.peakBytes, 0u);
  }
  // A caller's smaller cap holds for it as for the other formats.
  error = Error{};
  EXPECT_FALSE(decodeImageWithin(std::string_view(gif), 40 * 30 - 1, 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorTooLarge);
  EXPECT_TRUE(decodeImageWithin(std::string_view(gif), 40 * 30));
  const std::string png(text(encodePng(photoLike(40, 30))));
  EXPECT_FALSE(decodeImageWithin(std::string_view(png), 40 * 30 - 1, 1.0, &error));
  EXPECT_EQ(error.code, kGraphicsErrorTooLarge);
}

// Data far shorter than the picture it claims can only end before the picture does: refused from
// the header, before the pixels are allocated or a row is decoded. The decoder's accounting says it
// allocated nothing; in a sanitizer build the allocator confirms that no block near the picture's
// size was taken.
TEST(ImageCodecTest, DataTooShortForItsClaimedPictureIsRefusedBeforeAnyWork) {
  struct Case {
    std::string name;
    std::string data;
  };
  // A baseline JPEG of 6000 x 6000 needs at least two bits a block: some 280 kB, not 5 kB.
  std::string jpeg = jpegClaiming(6000, 6000);
  jpeg += std::string(5000 - std::min<std::size_t>(jpeg.size(), 5000), '\x55');
  // A PNG of 6000 x 6000 RGBA rows of zeros, its compressed data cut to a thirtieth.
  const std::string whole = zeroRowsPng(6000, 6000);
  const auto idat = whole.find("IDAT");
  std::string png = whole.substr(0, idat - 4);
  {
    const std::string body = whole.substr(idat + 4, (whole.size() - idat) / 30);
    std::string chunk(4, '\0');
    putBigEndian(chunk, 0, body.size(), 4);
    const std::string covered = "IDAT" + body;
    std::string crc(4, '\0');
    putBigEndian(crc, 0, crc32(0, reinterpret_cast<const Bytef*>(covered.data()), covered.size()), 4);
    png += chunk + covered + crc;
  }
  // GIFs claiming a 4000 x 4000 picture (61 MB of pixels). LZW data of n bytes gives well under
  // (4n)^2 / 2 pixels (the k-th code stands for k pixels at most, and takes more bits the further
  // it is), so a kilobyte of it falls far short: as a frame of that size, and as a screen that
  // size around a one-pixel frame.
  const std::string tinyGif = gifClaiming(4000, 4000, 4000, 4000);
  EXPECT_EQ(tinyGif.size(), 35u);
  const std::string tinyScreen = gifClaiming(4000, 4000, 1, 1);
  EXPECT_EQ(tinyScreen.size(), 35u);
  const std::string kilobyteGif = gifClaiming(4000, 4000, 4000, 4000, 1017);
  EXPECT_EQ(kilobyteGif.size(), 1056u);
  const Case cases[] = {
      {"baseline JPEG", jpeg},
      {"PNG", png},
      {"progressive JPEG", progressiveJpegClaiming(6000, 4000)},
      {"GIF", tinyGif},
      {"GIF with some data", gifClaiming(4000, 4000, 4000, 4000, 900)},
      {"GIF with a kilobyte of data", kilobyteGif},
      {"GIF screen around a one-pixel frame", tinyScreen},
      {"GIF screen around a one-pixel frame with a kilobyte", gifClaiming(4000, 4000, 1, 1, 1017)},
      // Bytes that are not the frame's data give none of its pixels, however many there are.
      {"GIF with bytes past its trailer", gifClaiming(4000, 4000, 1, 1) + std::string(16 << 10, '\xff')},
      {"GIF with a comment after its frame", gifClaiming(4000, 4000, 1, 1, 0, gifComment(16 << 10))},
      {"GIF frame with a comment after it", gifClaiming(4000, 4000, 4000, 4000, 1017, gifComment(16 << 10))}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Error error;
    DecodeStats stats;
    LargestAllocation allocated;
    EXPECT_FALSE(decodeImage(std::string_view(c.data), 1.0, &error, &stats));
    EXPECT_EQ(error.code, kGraphicsErrorCorrupt) << error.localizedDescription;
    EXPECT_EQ(stats.peakBytes, 0u) << "the pixels were allocated";
    if (const auto largest = allocated.bytes()) {
      EXPECT_LT(*largest, 4u << 20) << "a block of the picture's size";
    }
  }
  // What the bound lets through: a sound GIF whose data gives every pixel of its screen decodes, the
  // most compressible there is (one colour, as giflib writes it) included.
  const std::string oneColour = gifOf(2000, 1500, 1, false, false, true);
  Error error;
  const auto image = decodeImage(std::string_view(oneColour), 1.0, &error);
  ASSERT_TRUE(image) << oneColour.size() << " bytes: " << error.localizedDescription;
  EXPECT_EQ(image->pixelAt(1999, 1499), (Pixel{255, 0, 0, 255}));
}

// The bound's generous side. The most compressible picture there is (one colour, as giflib writes
// it) decodes; with its data a few bytes short, or on a screen a few rows taller than its data can
// fill, it is refused before any work. (The bound holds for every code size, so it lets through a
// few bytes less than this picture needs at its own: its last two bytes are not yet refused.)
TEST(ImageCodecTest, GifDataAFewBytesShortOfItsPictureIsRefusedBeforeAnyWork) {
  const std::string whole = gifOf(800, 600, 1, false, false, true);
  std::string taller = whole;
  taller[8] = static_cast<char>(608 & 0xff);  // the screen's height
  taller[9] = static_cast<char>(608 >> 8);
  struct Case {
    std::string name;
    std::string data;
    bool decodes;
  };
  const Case cases[] = {{"the whole picture", whole, true},
                        {"its data eight bytes short", withFrameDataCut(whole, 8), false},
                        {"on a screen eight rows taller", taller, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Error error;
    DecodeStats stats;
    const auto image = decodeImage(std::string_view(c.data), 1.0, &error, &stats);
    EXPECT_EQ(image.has_value(), c.decodes) << error.localizedDescription;
    if (c.decodes) {
      EXPECT_EQ(image->pixelAt(799, 599), (Pixel{255, 0, 0, 255}));
    } else {
      EXPECT_EQ(error.localizedDescription, "GIF data ends before its picture");
      EXPECT_EQ(stats.peakBytes, 0u) << "the pixels were allocated";
    }
  }
}

TEST(ImageTransformsTest, CropTakesThePixelsOfTheRectClippedToTheBitmap) {
  const Image image = cornerMarked(10, 8);
  struct Case {
    Rect rect;
    int width, height;
  };
  for (const Case& c : {Case{Rect(2, 1, 5, 4), 5, 4}, Case{Rect(6, 4, 10, 10), 4, 4},
                        Case{Rect(20, 20, 5, 5), 0, 0}, Case{Rect(-3, -3, 5, 5), 2, 2}}) {
    const Image part = cropped(image, c.rect);
    EXPECT_EQ(part.pixelWidth(), c.width);
    EXPECT_EQ(part.pixelHeight(), c.height);
  }
  const Image corner = cropped(image, Rect(6, 4, 10, 10));
  EXPECT_EQ(corner.pixelAt(3, 3), kBlack);
}

TEST(ImageTransformsTest, QuarterTurnsSwapSidesAndMoveCorners) {
  const Image image = cornerMarked(6, 4);
  const Image right = rotatedQuarterTurns(image, 1);
  ASSERT_EQ(right.pixelWidth(), 4);
  ASSERT_EQ(right.pixelHeight(), 6);
  EXPECT_EQ(right.pixelAt(3, 0), kRed);   // top left goes to top right
  EXPECT_EQ(right.pixelAt(0, 0), kBlue);  // bottom left goes to top left
  const Image left = rotatedQuarterTurns(image, -1);
  EXPECT_EQ(left.pixelAt(0, 5), kRed);
  EXPECT_EQ(left.pixelAt(0, 0), kGreen);
  const Image half = rotatedQuarterTurns(image, 2);
  EXPECT_EQ(half.pixelWidth(), 6);
  EXPECT_EQ(half.pixelAt(5, 3), kRed);
  EXPECT_EQ(mirrored(image, true).pixelAt(5, 0), kRed);
  EXPECT_EQ(mirrored(image, false).pixelAt(0, 3), kRed);
}

TEST(ImageTransformsTest, RotationByAnyAngleFillsTheBoundingCanvas) {
  const Image image = Image::filled(Color::rgba(1, 0, 0), Size{100, 50}, 1);
  struct Case {
    double degrees;
    int width, height;
  };
  for (const Case& c :
       {Case{0, 100, 50}, Case{90, 50, 100}, Case{180, 100, 50}, Case{45, 107, 107}, Case{-30, 112, 94}}) {
    const Image out = rotated(image, c.degrees);
    EXPECT_EQ(out.pixelWidth(), c.width) << c.degrees;
    EXPECT_EQ(out.pixelHeight(), c.height) << c.degrees;
  }
  const Image tilted = rotated(image, 45);
  EXPECT_EQ(tilted.pixelAt(53, 53), kRed);   // the centre stays covered
  EXPECT_EQ(tilted.pixelAt(2, 2).alpha, 0);  // the canvas corners are not
}

TEST(ImageTransformsTest, ResizeGivesExactlyTheAskedSize) {
  const Image image = Image::filled(Color::rgba(0, 0, 1), Size{30, 20}, 1);
  const Image small = resized(image, 7, 5);
  EXPECT_EQ(small.pixelWidth(), 7);
  EXPECT_EQ(small.pixelHeight(), 5);
  // Edges stay solid: no transparent fringe from sampling past the border.
  EXPECT_EQ(small.pixelAt(0, 0), kBlue);
  EXPECT_EQ(small.pixelAt(6, 4), kBlue);
  const Image points = resized(image, Size{50, 25}, 2);
  EXPECT_EQ(points.pixelWidth(), 100);
  EXPECT_EQ(points.size(), (Size{50, 25}));
}

TEST(ImageTransformsTest, BlurSpreadsAnEdgeAndKeepsFlatAreas) {
  // Left half black, right half clear.
  Image image(40, 20, 1);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) image.pixels()[static_cast<size_t>(y) * 40 + x] = 0xff000000;
  const Image soft = blurred(image, 3);
  ASSERT_EQ(soft.pixelWidth(), 40);
  EXPECT_EQ(soft.pixelAt(10, 10).alpha, 255);  // farther than the blur reaches from any edge
  EXPECT_NEAR(soft.pixelAt(19, 10).alpha, 140, 20);
  EXPECT_GT(soft.pixelAt(21, 10).alpha, 60);
  EXPECT_EQ(soft.pixelAt(35, 10).alpha, 0);
  EXPECT_LT(soft.pixelAt(5, 0).alpha, 255);  // outside the bitmap counts as clear
  const Image padded = blurred(image, 3, blurPadding(3));
  EXPECT_EQ(padded.pixelWidth(), 40 + 2 * 9);
  EXPECT_GT(padded.pixelAt(5, 14).alpha, 0);  // the spill past the old left edge
}

TEST(ImageTest, NamedImagesPreferTwiceScaleAndFallBackToAPlaceholder) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "images");
  const Bytes one = encodePng(Image::filled(Color::rgba(1, 0, 0), Size{10, 6}, 1));
  const Bytes two = encodePng(Image::filled(Color::rgba(0, 0, 1), Size{20, 12}, 1));
  writeFileAtomically(dir / "images/logo.png",
                      std::string_view(reinterpret_cast<const char*>(one.data()), one.size()));
  writeFileAtomically(dir / "images/logo@2x.png",
                      std::string_view(reinterpret_cast<const char*>(two.data()), two.size()));
  writeFileAtomically(dir / "images/plain.png",
                      std::string_view(reinterpret_cast<const char*>(one.data()), one.size()));
  ::setenv("KESTROVA_RESOURCES_DIR", dir.path().c_str(), 1);

  const Image twice = Image::named("logo", 2);
  EXPECT_EQ(twice.pixelAt(0, 0), kBlue);
  EXPECT_EQ(twice.size(), (Size{10, 6}));
  EXPECT_EQ(twice.name(), "logo");
  EXPECT_EQ(Image::named("logo.png", 1).pixelAt(0, 0), kRed);
  EXPECT_EQ(Image::named("logo@2x.png", 1).size(), (Size{10, 6}));  // the file name carries the scale
  const Image plain = Image::named("plain.png", 2);
  EXPECT_EQ(plain.scale(), 1);
  EXPECT_EQ(plain.size(), (Size{10, 6}));

  for (const std::string name : {"missing_icon", "../secret", ""}) {
    const Image missing = Image::named(name);
    EXPECT_TRUE(missing.isPlaceholder());
    EXPECT_EQ(missing.name(), name);
  }
  ::unsetenv("KESTROVA_RESOURCES_DIR");
}

TEST(ImageTest, FilledImagesAndPixelConversions) {
  const Image image = Image::filled(Color::hex(0x336699, 0.5), Size{3, 2}, 2);
  EXPECT_EQ(image.pixelWidth(), 6);
  EXPECT_EQ(image.pixelHeight(), 4);
  const Pixel p = image.pixelAt(5, 3);
  EXPECT_NEAR(p.red, 0x33, 2);
  EXPECT_NEAR(p.green, 0x66, 2);
  EXPECT_NEAR(p.blue, 0x99, 2);
  EXPECT_EQ(p.alpha, 128);
  EXPECT_EQ(image.pixelAt(6, 0), Pixel{});
}

}  // namespace
}  // namespace kit
