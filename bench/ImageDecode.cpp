// Decoding pictures at the size limits: how long, and how much memory one decode holds at its
// peak. "peak_bytes" is the decoder's own accounting; "heap_peak_bytes" is what the heap really
// held above its level before the decode (every malloc of the program counted, the image
// libraries' included), "bytes_per_pixel" the latter per pixel of the picture.
// On the build machine (Release), through a full-size byte buffer and a copy, then straight into
// the image: the 6300 x 6300 PNG of zero rows 317.5 MB (8 bytes a pixel, 1.8 s), then 158.9 MB
// (4, 1.2 s); a 4000 x 3000 baseline JPEG 84.0 MB (7, 0.48 s), then 48.2 MB (4, 0.22 s); the same
// picture progressive 84.0 MB (7, 0.65 s), then 84.3 MB (7, 0.25 s): libjpeg keeps every
// coefficient of it (3 bytes a pixel at 4:2:0) until the last row is out, so they meet the pixels
// at the peak either way; for it the header's claim is checked against the cap instead.

#include <benchmark/benchmark.h>
#include <malloc.h>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/graphics/GraphicsContext.h"
#include "kit/graphics/ImageCodec.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_BENCH_NO_HEAP_COUNT 1
#endif
#endif

namespace {

std::atomic<std::int64_t> heapInUse{0};
std::atomic<std::int64_t> heapPeak{0};

}  // namespace

#ifndef KESTROVA_BENCH_NO_HEAP_COUNT
namespace {

void counted(void* p) {
  if (!p) return;
  const auto now = heapInUse.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p))) +
                   static_cast<std::int64_t>(malloc_usable_size(p));
  auto peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}

void released(void* p) {
  if (p) heapInUse.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
}

}  // namespace

// Every allocation of the program goes through these (libjpeg's and libpng's too), so the heap's
// peak can be read around one decode.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  counted(p);
  return p;
}
void* calloc(std::size_t count, std::size_t size) {
  void* p = __libc_calloc(count, size);
  counted(p);
  return p;
}
void* realloc(void* old, std::size_t size) {
  released(old);
  void* p = __libc_realloc(old, size);
  counted(p ? p : (size == 0 ? nullptr : old));
  return p;
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  counted(p);
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) {
  released(p);
  __libc_free(p);
}
}
#endif

namespace {

std::string asText(const kit::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

kit::Image photo(int width, int height) {
  kit::GraphicsContext context(kit::Size{static_cast<double>(width), static_cast<double>(height)}, 1);
  const double components[] = {0.9, 0.3, 0.1, 1, 0.1, 0.4, 0.9, 1};
  context.drawLinearGradient(kit::LinearGradient::fromComponents(components, nullptr, 2), {0, 0},
                             {static_cast<double>(width), static_cast<double>(height)}, true, true);
  for (int i = 0; i < 12; ++i) {
    context.setFillColor(kit::Color::rgba((i % 3) / 2.0, (i % 5) / 4.0, (i % 7) / 6.0, 0.8));
    context.fillEllipse(kit::Rect(i * width / 14.0, (i % 4) * height / 5.0, width / 5.0, height / 5.0));
  }
  return context.image();
}

std::string progressiveJpeg(const kit::Image& image) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.pixelWidth());
  info.image_height = static_cast<JDIMENSION>(image.pixelHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(image.pixelWidth()) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < image.pixelWidth(); ++x) {
      const kit::Pixel p = image.pixelAt(x, static_cast<int>(info.next_scanline));
      row[x * 3] = p.red;
      row[x * 3 + 1] = p.green;
      row[x * 3 + 2] = p.blue;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return out;
}

void decodeMeasured(benchmark::State& state, const std::string& data) {
  std::int64_t heap = 0;
  kit::DecodeStats stats;
  std::uint64_t pixels = 0;
  for (auto _ : state) {
    const auto before = heapInUse.load();
    heapPeak.store(before);
    kit::Error error;
    auto image = kit::decodeImage(std::string_view(data), 1.0, &error, &stats);
    heap = std::max(heap, heapPeak.load() - before);
    if (!image) {
      state.SkipWithError(error.localizedDescription.c_str());
      return;
    }
    pixels =
        static_cast<std::uint64_t>(image->pixelWidth()) * static_cast<std::uint64_t>(image->pixelHeight());
    benchmark::DoNotOptimize(image);
  }
  state.counters["peak_bytes"] = static_cast<double>(stats.peakBytes);
#ifndef KESTROVA_BENCH_NO_HEAP_COUNT
  state.counters["heap_peak_bytes"] = static_cast<double>(heap);
  state.counters["bytes_per_pixel"] =
      static_cast<double>(heap) / static_cast<double>(std::max<std::uint64_t>(pixels, 1));
#else
  // Under AddressSanitizer the heap is the sanitizer's own: there is nothing of ours to count.
  static_cast<void>(heap);
  static_cast<void>(pixels);
#endif
  state.counters["file_bytes"] = static_cast<double>(data.size());
}

void BM_DecodeHugePngOfZeroRows(benchmark::State& state) {
  static const std::string png = asText(kit::encodePng(kit::Image(6300, 6300)));
  decodeMeasured(state, png);
}
BENCHMARK(BM_DecodeHugePngOfZeroRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeBaselineJpeg(benchmark::State& state) {
  static const std::string jpeg = asText(kit::encodeJpeg(photo(4000, 3000), 0.9));
  decodeMeasured(state, jpeg);
}
BENCHMARK(BM_DecodeBaselineJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeProgressiveJpeg(benchmark::State& state) {
  static const std::string jpeg = progressiveJpeg(photo(4000, 3000));
  decodeMeasured(state, jpeg);
}
BENCHMARK(BM_DecodeProgressiveJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
