#include "kit/graphics/ImageCodec.h"

// libjpeg's header needs size_t and FILE declared first.
#include <gif_lib.h>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <cstddef>
#include <cstdio>

#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "kit/foundation/FileIO.h"

namespace kit {

namespace {

void fail(Error* error, long code, const std::string& text) {
  if (error) *error = Error{kGraphicsErrorDomain, code, text};
}

bool startsWith(std::string_view data, std::string_view prefix) {
  return data.size() >= prefix.size() && data.compare(0, prefix.size(), prefix) == 0;
}

std::uint32_t premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

bool withinBudget(std::uint64_t width, std::uint64_t height, std::uint64_t maxPixels) {
  return width > 0 && height > 0 && width * height <= std::min(maxPixels, kMaxDecodedPixels);
}

void copyMessage(char* to, std::size_t capacity, const char* text) {
  std::strncpy(to, text, capacity - 1);
  to[capacity - 1] = 0;
}

constexpr std::size_t kMessageSize = JMSG_LENGTH_MAX;

struct PngSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "PNG data ends early");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

void pngReadError(png_structp png, png_const_charp message) {
  copyMessage(static_cast<char*>(png_get_error_ptr(png)), kMessageSize, message);
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Memory a decode needs for the pixels of the image.
std::uint64_t pixelBytes(std::uint64_t width, std::uint64_t height) {
  return width * height * sizeof(std::uint32_t);
}

// What libpng holds beside the image while it reads: the current and the previous row, at up to
// eight bytes a pixel (16-bit RGBA).
std::uint64_t pngRowBytes(std::uint64_t width) { return 2 * width * 8; }

// Deflate turns one byte into at most 1032: image data that would need more than that ratio from
// the compressed bytes present ends before the picture does. The chunks are walked (lengths only)
// before libpng inflates anything.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

std::uint64_t pngCompressedBytes(std::string_view data) {
  std::uint64_t total = 0;
  std::size_t at = 8;
  while (at + 8 <= data.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    const std::uint64_t length =
        (std::uint64_t{p[0]} << 24) | (std::uint64_t{p[1]} << 16) | (std::uint64_t{p[2]} << 8) | p[3];
    if (std::string_view(data.data() + at + 4, 4) == "IDAT") total += length;
    if (length > data.size() - at - 8) break;
    at += 8 + length + 4;
  }
  return total;
}

// The filtered bytes of the picture as the file codes them: a filter byte and the packed samples of
// every row, of each pass when interlaced.
std::uint64_t pngRawBytes(std::uint64_t width, std::uint64_t height, int bitDepth, int channels,
                          bool interlaced) {
  auto rowBytes = [&](std::uint64_t w) { return w == 0 ? 0 : 1 + (w * bitDepth * channels + 7) / 8; };
  if (!interlaced) return height * rowBytes(width);
  static constexpr int kX0[] = {0, 4, 0, 2, 0, 1, 0}, kDx[] = {8, 8, 4, 4, 2, 2, 1};
  static constexpr int kY0[] = {0, 0, 4, 0, 2, 0, 1}, kDy[] = {8, 8, 8, 4, 4, 2, 2};
  std::uint64_t total = 0;
  for (int pass = 0; pass < 7; ++pass) {
    const std::uint64_t w =
        width > std::uint64_t(kX0[pass]) ? (width - kX0[pass] + kDx[pass] - 1) / kDx[pass] : 0;
    const std::uint64_t h =
        height > std::uint64_t(kY0[pass]) ? (height - kY0[pass] + kDy[pass] - 1) / kDy[pass] : 0;
    total += h * rowBytes(w);
  }
  return total;
}

// Straight RGBA bytes, as libpng leaves them in each pixel's four bytes, to premultiplied ARGB in
// place: the image's own pixels are the only buffer the decode needs.
void premultiplyRgbaInPlace(std::uint32_t* pixels, std::size_t count) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* p = bytes + i * 4;
    pixels[i] = premultiplied(p[0], p[1], p[2], p[3]);
  }
}

// Any colour type, depth and interlacing, into `image`. The file must run to its end chunk. Kept
// free of objects with destructors between setjmp and the calls that may jump back (the image
// belongs to the caller).
long decodePngInto(std::string_view data, double scale, std::uint64_t maxPixels, std::optional<Image>& image,
                   std::uint64_t& peak, char* message) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, message, pngReadError, pngWarning);
  if (!png) return kGraphicsErrorCorrupt;
  png_infop info = png_create_info_struct(png);
  PngSource source{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0};
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kGraphicsErrorCorrupt;
  }
  png_set_read_fn(png, &source, pngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!withinBudget(width, height, maxPixels)) {
    copyMessage(message, kMessageSize, "image too large");
    png_destroy_read_struct(&png, &info, nullptr);
    return kGraphicsErrorTooLarge;
  }
  const std::uint64_t raw =
      pngRawBytes(width, height, png_get_bit_depth(png, info), png_get_channels(png, info),
                  png_get_interlace_type(png, info) != PNG_INTERLACE_NONE);
  if (raw > kMaxDeflateRatio * pngCompressedBytes(data) + kMaxDeflateRatio) {
    copyMessage(message, kMessageSize, "PNG data ends before its picture");
    png_destroy_read_struct(&png, &info, nullptr);
    return kGraphicsErrorCorrupt;
  }
  const std::uint64_t needed = pixelBytes(width, height) + pngRowBytes(width);
  if (needed > kMaxDecodeMemory) {
    copyMessage(message, kMessageSize, "image needs too much memory to decode");
    png_destroy_read_struct(&png, &info, nullptr);
    return kGraphicsErrorTooLarge;
  }
  png_set_expand(png);  // palette and low-depth grey to 8 bits, a transparent colour to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
    png_error(png, "unexpected PNG row layout");
  image.emplace(static_cast<int>(width), static_cast<int>(height), scale);
  peak = needed;
  std::uint32_t* pixels = image->pixels().data();
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) {
      std::uint32_t* row = pixels + static_cast<std::size_t>(y) * width;
      png_read_row(png, reinterpret_cast<png_bytep>(row), nullptr);
      if (passes == 1) premultiplyRgbaInPlace(row, width);
    }
  }
  // Interlaced rows are complete only after the last pass.
  if (passes > 1) premultiplyRgbaInPlace(pixels, static_cast<std::size_t>(width) * height);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

std::optional<Image> decodePng(std::string_view data, double scale, std::uint64_t maxPixels, Error* error,
                               std::uint64_t& peak) {
  std::optional<Image> image;
  char message[kMessageSize] = {0};
  if (const long code = decodePngInto(data, scale, maxPixels, image, peak, message)) {
    fail(error, code, message);
    return std::nullopt;
  }
  return image;
}

// Progressive JPEGs are a handful of scans; thousands are a way to make decoding take minutes.
constexpr int kMaxJpegScans = 1000;
// Each scan of a progressive JPEG is a pass over the whole image, so the work is scans times
// pixels: the largest photo accepted may take sixteen such passes (a real one has about ten), a
// small image proportionally more, up to kMaxJpegScans.
constexpr std::uint64_t kMaxJpegWork = 16 * kMaxDecodedPixels;

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  long code;
};

[[noreturn]] void jpegFail(j_common_ptr info, long code) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
  (*info->err->format_message)(info, manager->message);
  manager->code = code;
  std::longjmp(manager->jump, 1);
}

void jpegErrorExit(j_common_ptr info) { jpegFail(info, kGraphicsErrorCorrupt); }

// Warnings pass, except the one for data that ends before the image does: libjpeg would fill the
// rest with grey and call the image complete.
void jpegMessage(j_common_ptr info, int level) {
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegFail(info, kGraphicsErrorCorrupt);
}

void jpegSilence(j_common_ptr) {}

void jpegProgress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  const auto scans = static_cast<std::uint64_t>(std::max(decompress->input_scan_number, 0));
  const std::uint64_t pixels = std::uint64_t{decompress->image_width} * decompress->image_height;
  const char* refusal = nullptr;
  if (scans > static_cast<std::uint64_t>(kMaxJpegScans)) {
    refusal = "too many JPEG scans";
  } else if (scans * pixels > kMaxJpegWork) {
    refusal = "JPEG takes too much work to decode";
  }
  if (refusal) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    copyMessage(manager->message, sizeof manager->message, refusal);
    manager->code = kGraphicsErrorCorrupt;
    std::longjmp(manager->jump, 1);
  }
}

// The bytes libjpeg keeps for the whole picture when it must read every scan before it can give a
// row (progressive, or components in separate scans): each component's 8x8 blocks of 16-bit
// coefficients. Known once the header is read, before libjpeg allocates them.
std::uint64_t jpegWholePictureBytes(const jpeg_decompress_struct& info) {
  if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
  auto roundUp = [](std::uint64_t value, int multiple) {
    const auto m = static_cast<std::uint64_t>(std::max(multiple, 1));
    return (value + m - 1) / m * m;
  };
  std::uint64_t bytes = 0;
  for (int i = 0; i < info.num_components; ++i) {
    const jpeg_component_info& component = info.comp_info[i];
    bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
             roundUp(component.height_in_blocks, component.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// The fewest bytes of coded data a Huffman-coded picture needs: every 8x8 block of every component
// takes at least two codes of a bit or more in a sequential scan (its DC difference and the end of
// its block) and one in a progressive picture's first DC scan. Data shorter than that ends before
// the picture does, so it is refused before any work is spent on it. Arithmetic coding can take
// less than a bit a block: no bound is known for it.
std::uint64_t jpegLeastCodedBytes(const jpeg_decompress_struct& info) {
  if (info.arith_code) return 0;
  std::uint64_t blocks = 0;
  for (int i = 0; i < info.num_components; ++i)
    blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
  const std::uint64_t bitsPerBlock = info.progressive_mode ? 1 : 2;
  return (blocks * bitsPerBlock + 7) / 8;
}

// libjpeg's working rows beside that: an MCU row of samples per component for decoding and again
// for upsampling and colour conversion.
std::uint64_t jpegRowBytes(const jpeg_decompress_struct& info) {
  return 2 * std::uint64_t{info.image_width} * static_cast<std::uint64_t>(std::max(info.num_components, 1)) *
         static_cast<std::uint64_t>(std::max(info.max_v_samp_factor, 1)) * DCTSIZE;
}

// Four bytes a pixel in the image's own order (0xAARRGGBB as a native word), the alpha byte
// filled in opaque by libjpeg, so rows go straight into the image.
constexpr J_COLOR_SPACE kPixelColorSpace =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Into `image`. Kept free of objects with destructors between setjmp and the calls that may jump
// back (the image belongs to the caller).
long decodeJpegInto(std::string_view data, double scale, std::uint64_t maxPixels, std::optional<Image>& image,
                    std::uint64_t& peak, char* message) {
  jpeg_decompress_struct info;
  JpegErrorManager errors;
  jpeg_progress_mgr progress{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegErrorExit;
  errors.base.emit_message = jpegMessage;
  errors.base.output_message = jpegSilence;
  errors.message[0] = 0;
  errors.code = kGraphicsErrorCorrupt;
  if (setjmp(errors.jump)) {
    copyMessage(message, kMessageSize, errors.message);
    jpeg_destroy_decompress(&info);
    return errors.code;
  }
  jpeg_create_decompress(&info);
  progress.progress_monitor = jpegProgress;
  info.progress = &progress;
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  if (!withinBudget(info.image_width, info.image_height, maxPixels)) {
    copyMessage(message, kMessageSize, "image too large");
    jpeg_destroy_decompress(&info);
    return kGraphicsErrorTooLarge;
  }
  const std::uint64_t forPixels = pixelBytes(info.image_width, info.image_height);
  const std::uint64_t forLibrary = jpegWholePictureBytes(info) + jpegRowBytes(info);
  if (forPixels + forLibrary > kMaxDecodeMemory) {
    copyMessage(message, kMessageSize, "image needs too much memory to decode");
    jpeg_destroy_decompress(&info);
    return kGraphicsErrorTooLarge;
  }
  if (info.src->bytes_in_buffer < jpegLeastCodedBytes(info)) {
    copyMessage(message, kMessageSize, "JPEG data ends before its picture");
    jpeg_destroy_decompress(&info);
    return kGraphicsErrorCorrupt;
  }
  // Whatever libjpeg allocates must fit in what the pixels leave.
  info.mem->max_memory_to_use = static_cast<long>(kMaxDecodeMemory - forPixels);
  info.out_color_space = kPixelColorSpace;
  jpeg_start_decompress(&info);
  if (info.output_width != info.image_width || info.output_height != info.image_height ||
      info.output_components != 4) {
    copyMessage(message, kMessageSize, "unsupported JPEG layout");
    jpeg_destroy_decompress(&info);
    return kGraphicsErrorCorrupt;
  }
  const std::size_t width = info.output_width;
  image.emplace(static_cast<int>(info.output_width), static_cast<int>(info.output_height), scale);
  peak = forPixels + forLibrary;
  std::uint32_t* pixels = image->pixels().data();
  while (info.output_scanline < info.output_height) {
    auto row = reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(info.output_scanline) * width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return 0;
}

std::optional<Image> decodeJpeg(std::string_view data, double scale, std::uint64_t maxPixels, Error* error,
                                std::uint64_t& peak) {
  std::optional<Image> image;
  char message[kMessageSize] = {0};
  if (const long code = decodeJpegInto(data, scale, maxPixels, image, peak, message)) {
    fail(error, code, message);
    return std::nullopt;
  }
  return image;
}

// The most pixels `bytes` of a GIF's LZW data can give. Counted from a clear code, the n-th code
// stands for at most n pixels (each code adds one string to the table, one pixel longer than a string
// it held), and never more than 4096 (the size of the table); it is at least as many bits wide as
// n is (the decoder widens its codes as the table fills), up to 12. A clear starts short strings
// again, so one run of codes without a clear gives the most.
constexpr std::uint64_t kGifLongestString = 4096;

std::uint64_t maxGifPixelsFrom(std::uint64_t bytes) {
  // The pixels of codes first .. first + count - 1, each at most the longest string.
  auto pixelsOf = [](std::uint64_t first, std::uint64_t count) -> std::uint64_t {
    const std::uint64_t last = first + count - 1;
    std::uint64_t sum = 0;
    if (first <= kGifLongestString) {
      const std::uint64_t top = std::min(last, kGifLongestString);
      sum += (first + top) * (top - first + 1) / 2;
    }
    if (last > kGifLongestString) sum += (last - std::max(first - 1, kGifLongestString)) * kGifLongestString;
    return sum;
  };
  std::uint64_t bits = bytes * 8;
  std::uint64_t pixels = 0;
  std::uint64_t code = 1;  // the next code's number since the clear
  for (std::uint64_t width = 1;; ++width) {
    // The first code one bit wider; codes stay 12 bits wide once there.
    const std::uint64_t end =
        width < 12 ? std::uint64_t{1} << width : std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t count = std::min(end - code, bits / width);
    if (count > 0) pixels += pixelsOf(code, count);
    bits -= count * width;
    code += count;
    if (code < end) return pixels;
  }
}

struct GifSource {
  const unsigned char* data;
  std::size_t size;
  std::size_t offset;
};

int gifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const std::size_t wanted = length > 0 ? static_cast<std::size_t>(length) : 0;
  const std::size_t count = std::min(wanted, source->size - source->offset);
  std::memcpy(out, source->data + source->offset, count);
  source->offset += count;
  return static_cast<int>(count);
}

// How many bytes of LZW data a frame holds: its sub-blocks from `offset` (just past its code size) up
// to the empty one that ends them, or to the end of the data. Only these can give its pixels; what
// follows them (comments, later frames, bytes past the trailer) gives none of them.
std::uint64_t gifFrameDataBytes(const GifSource& source) {
  std::uint64_t bytes = 0;
  for (std::size_t at = source.offset; at < source.size;) {
    const std::size_t length = source.data[at];
    if (length == 0) break;
    const std::size_t present = std::min(length, source.size - at - 1);
    bytes += present;
    at += 1 + present;
  }
  return bytes;
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};

// The first picture of a GIF (an animation shows as its first frame) on its logical screen; what the
// frame leaves uncovered, and its transparent colour, are transparent. Only the screen's pixels and
// one row of the frame are held.
std::optional<Image> decodeGif(std::string_view data, double scale, std::uint64_t maxPixels, Error* error,
                               std::uint64_t& peak) {
  GifSource source{reinterpret_cast<const unsigned char*>(data.data()), data.size(), 0};
  int code = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, gifRead, &code));
  if (!gif) {
    fail(error, kGraphicsErrorCorrupt, "GIF header does not decode");
    return std::nullopt;
  }
  const std::uint64_t screenWidth = static_cast<std::uint64_t>(std::max(gif->SWidth, 0));
  const std::uint64_t screenHeight = static_cast<std::uint64_t>(std::max(gif->SHeight, 0));
  if (!withinBudget(screenWidth, screenHeight, maxPixels)) {
    fail(error, screenWidth && screenHeight ? kGraphicsErrorTooLarge : kGraphicsErrorCorrupt,
         "GIF screen size out of range");
    return std::nullopt;
  }
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;
    if (record == TERMINATE_RECORD_TYPE) break;
    if (record == EXTENSION_RECORD_TYPE) {
      int extension = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &extension, &block) == GIF_ERROR) break;
      if (extension == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
          transparent = control.TransparentColor;
      }
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
          fail(error, kGraphicsErrorCorrupt, "GIF data ends early");
          return std::nullopt;
        }
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) break;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
    const GifImageDesc& frame = gif->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    const std::uint64_t frameWidth = static_cast<std::uint64_t>(std::max(frame.Width, 0));
    const std::uint64_t frameHeight = static_cast<std::uint64_t>(std::max(frame.Height, 0));
    // The frame's own rows are decoded in full even where the screen clips them: its size is work.
    if (!colours || !withinBudget(frameWidth, frameHeight, maxPixels)) {
      fail(error, colours && frameWidth && frameHeight ? kGraphicsErrorTooLarge : kGraphicsErrorCorrupt,
           "GIF frame out of range");
      return std::nullopt;
    }
    // Data that cannot give the frame's pixels ends before the frame does; data that cannot give as
    // many pixels as the screen has claims a screen it cannot fill (a few bytes claiming megabytes
    // of nothing). Either is refused before the screen is made.
    const std::uint64_t canGive = maxGifPixelsFrom(gifFrameDataBytes(source));
    if (frameWidth * frameHeight > canGive || screenWidth * screenHeight > canGive) {
      fail(error, kGraphicsErrorCorrupt, "GIF data ends before its picture");
      return std::nullopt;
    }
    const std::uint64_t needed = pixelBytes(screenWidth, screenHeight) + frameWidth;
    if (needed > kMaxDecodeMemory) {
      fail(error, kGraphicsErrorTooLarge, "image needs too much memory to decode");
      return std::nullopt;
    }
    std::optional<Image> image;
    image.emplace(static_cast<int>(screenWidth), static_cast<int>(screenHeight), scale);
    peak = needed;
    std::vector<GifPixelType> row(frameWidth);
    std::uint32_t* pixels = image->pixels().data();
    auto put = [&](std::uint64_t y) {
      const std::uint64_t screenY = static_cast<std::uint64_t>(frame.Top) + y;
      if (screenY >= screenHeight) return;
      for (std::uint64_t x = 0; x < frameWidth; ++x) {
        const std::uint64_t screenX = static_cast<std::uint64_t>(frame.Left) + x;
        if (screenX >= screenWidth) break;
        const int index = row[x];
        std::uint32_t pixel = 0;  // transparent, and a colour the map lacks
        if (index != transparent && index < colours->ColorCount) {
          const GifColorType& c = colours->Colors[index];
          pixel = premultiplied(c.Red, c.Green, c.Blue, 255);
        }
        pixels[screenY * screenWidth + screenX] = pixel;
      }
    };
    auto readRow = [&](std::uint64_t y) {
      if (DGifGetLine(gif.get(), row.data(), static_cast<int>(frameWidth)) == GIF_ERROR) return false;
      put(y);
      return true;
    };
    bool complete = true;
    if (frame.Interlace) {
      static constexpr std::uint64_t kStart[] = {0, 4, 2, 1};
      static constexpr std::uint64_t kStep[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4 && complete; ++pass) {
        for (std::uint64_t y = kStart[pass]; y < frameHeight && complete; y += kStep[pass])
          complete = readRow(y);
      }
    } else {
      for (std::uint64_t y = 0; y < frameHeight && complete; ++y) complete = readRow(y);
    }
    if (!complete) {
      fail(error, kGraphicsErrorCorrupt, "GIF data ends early");
      return std::nullopt;
    }
    return image;
  }
  fail(error, kGraphicsErrorCorrupt, "GIF holds no picture");
  return std::nullopt;
}

bool encodeJpegInto(const std::vector<std::uint8_t>& rgb, int width, int height, int quality,
                    unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct info;
  JpegErrorManager errors;
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpegErrorExit;
  errors.base.output_message = jpegSilence;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row =
        const_cast<JSAMPROW>(&rgb[static_cast<size_t>(info.next_scanline) * static_cast<size_t>(width) * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void pngFlush(png_structp) {}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Kept free of objects with destructors between setjmp and the calls that may jump back.
bool encodePngInto(const std::vector<std::uint8_t>& rgba, int width, int height, Bytes& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, pngWrite, pngFlush);
  // Screens are mostly flat colour: a fast deflate and one cheap filter keep them small enough and
  // make a full-screen capture several times quicker than the thorough defaults.
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y)
    png_write_row(png, &rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

ImageFormat sniffImageFormat(std::string_view data) {
  if (startsWith(data, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (startsWith(data, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (startsWith(data, "GIF87a") || startsWith(data, "GIF89a")) return ImageFormat::Gif;
  return ImageFormat::Unknown;
}

namespace {

std::mutex& decodeObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(std::string_view)>& decodeObserver() {
  static std::function<void(std::string_view)> observer;
  return observer;
}

}  // namespace

void setDecodeObserverForTesting(std::function<void(std::string_view data)> observer) {
  std::lock_guard<std::mutex> guard(decodeObserverMutex());
  decodeObserver() = std::move(observer);
}

std::optional<Image> decodeImage(std::string_view data, double scale, Error* error, DecodeStats* stats) {
  return decodeImageWithin(data, kMaxDecodedPixels, scale, error, stats);
}

std::optional<Image> decodeImageWithin(std::string_view data, std::uint64_t maxPixels, double scale,
                                       Error* error, DecodeStats* stats) {
  std::function<void(std::string_view)> observer;
  {
    std::lock_guard<std::mutex> guard(decodeObserverMutex());
    observer = decodeObserver();
  }
  if (observer) observer(data);
  std::uint64_t peak = 0;
  std::optional<Image> image;
  switch (sniffImageFormat(data)) {
    case ImageFormat::Png:
      image = decodePng(data, scale, maxPixels, error, peak);
      break;
    case ImageFormat::Jpeg:
      image = decodeJpeg(data, scale, maxPixels, error, peak);
      break;
    case ImageFormat::Gif:
      image = decodeGif(data, scale, maxPixels, error, peak);
      break;
    case ImageFormat::Unknown:
      fail(error, kGraphicsErrorUnsupported, "not an image");
      return std::nullopt;
  }
  if (stats) stats->peakBytes = peak;
  return image;
}

std::optional<Image> decodeImage(const Bytes& data, double scale, Error* error, DecodeStats* stats) {
  return decodeImage(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), scale, error,
                     stats);
}

std::optional<Image> decodeImageWithin(const Bytes& data, std::uint64_t maxPixels, double scale, Error* error,
                                       DecodeStats* stats) {
  return decodeImageWithin(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                           maxPixels, scale, error, stats);
}

std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale, Error* error) {
  auto data = readFile(path);
  if (!data) {
    fail(error, kGraphicsErrorUnreadable, "cannot read " + path.string());
    return std::nullopt;
  }
  return decodeImage(std::string_view(*data), scale, error);
}

Bytes encodePng(const Image& image) {
  if (image.isEmpty() ||
      image.pixels().size() != static_cast<size_t>(image.pixelWidth()) * image.pixelHeight())
    return {};
  std::vector<std::uint8_t> rgba(image.pixels().size() * 4);
  for (size_t i = 0; i < image.pixels().size(); ++i) {
    const std::uint32_t v = image.pixels()[i];
    if ((v >> 24) == 255) {  // opaque: nothing to undo
      rgba[i * 4] = static_cast<std::uint8_t>(v >> 16);
      rgba[i * 4 + 1] = static_cast<std::uint8_t>(v >> 8);
      rgba[i * 4 + 2] = static_cast<std::uint8_t>(v);
      rgba[i * 4 + 3] = 255;
      continue;
    }
    const Pixel p = unpremultiply(v);
    rgba[i * 4] = p.red;
    rgba[i * 4 + 1] = p.green;
    rgba[i * 4 + 2] = p.blue;
    rgba[i * 4 + 3] = p.alpha;
  }
  Bytes out;
  if (!encodePngInto(rgba, image.pixelWidth(), image.pixelHeight(), out)) return {};
  return out;
}

Bytes encodeJpeg(const Image& image, double quality) {
  if (image.isEmpty() ||
      image.pixels().size() != static_cast<size_t>(image.pixelWidth()) * image.pixelHeight())
    return {};
  // JPEG has no alpha: what is transparent shows the white beneath it.
  std::vector<std::uint8_t> rgb(image.pixels().size() * 3);
  for (size_t i = 0; i < image.pixels().size(); ++i) {
    const std::uint32_t v = image.pixels()[i];
    const std::uint32_t white = 255 - (v >> 24);
    rgb[i * 3] = static_cast<std::uint8_t>(((v >> 16) & 0xff) + white);
    rgb[i * 3 + 1] = static_cast<std::uint8_t>(((v >> 8) & 0xff) + white);
    rgb[i * 3 + 2] = static_cast<std::uint8_t>((v & 0xff) + white);
  }
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = encodeJpegInto(rgb, image.pixelWidth(), image.pixelHeight(), q, &buffer, &size);
  Bytes out;
  if (ok && buffer) out.assign(buffer, buffer + size);
  std::free(buffer);
  return out;
}

}  // namespace kit
