#pragma once
// Reading and writing image files: PNG and JPEG in both directions; GIF is read (its first
// frame).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "kit/foundation/Bytes.h"
#include "kit/foundation/Error.h"
#include "kit/graphics/Image.h"

namespace kit {

inline constexpr const char* kGraphicsErrorDomain = "kit.graphics";
enum GraphicsErrorCode : long {
  kGraphicsErrorUnreadable = 1,   // the file could not be read
  kGraphicsErrorUnsupported = 2,  // none of the formats we know
  kGraphicsErrorCorrupt = 3,      // the data claims a format but does not decode
  kGraphicsErrorEncode = 4,       // nothing to encode, or the encoder failed
  kGraphicsErrorTooLarge = 5,     // the image claims more pixels than the decoders accept
};

// The most pixels a decoded image may have: a header of a few bytes can claim a picture of
// gigabytes, so the decoders check its size against this before they allocate anything for it.
// Forty million pixels is several times a phone camera's photo (160 MB decoded).
inline constexpr std::uint64_t kMaxDecodedPixels = 40'000'000;

// The most memory one decode may hold at once: the decoded pixels, the decoder's rows and, for a
// progressive JPEG, every coefficient of the picture. A file of a few hundred kilobytes can claim
// all of it, so the decoders work it out from the header and refuse before they allocate.
inline constexpr std::uint64_t kMaxDecodeMemory = 256ull * 1024 * 1024;

enum class ImageFormat { Unknown, Png, Jpeg, Gif };

// What one decode cost, by the decoder's own accounting.
struct DecodeStats {
  // The most bytes it held at once (pixels, rows, the JPEG library's whole-picture buffers); 0 when
  // it refused before allocating.
  std::uint64_t peakBytes = 0;
};

// The format by the data's first bytes.
ImageFormat sniffImageFormat(std::string_view data);

// Decodes PNG, JPEG or GIF (its first frame) data into an image of the given scale (its size in points is the
// pixel size divided by the scale). On failure answers none and fills `error` when given: data that ends
// before the image does (a cut-off download) is corrupt, never a partly grey picture.
// The pixels are written row by row straight into the image, with no second full-size buffer.
std::optional<Image> decodeImage(std::string_view data, double scale = 1.0, Error* error = nullptr,
                                 DecodeStats* stats = nullptr);
std::optional<Image> decodeImage(const Bytes& data, double scale = 1.0, Error* error = nullptr,
                                 DecodeStats* stats = nullptr);
// The same, refusing (kGraphicsErrorTooLarge) an image of more than `maxPixels` pixels before
// anything is allocated for it: for pictures whose use needs far fewer than the general cap.
std::optional<Image> decodeImageWithin(std::string_view data, std::uint64_t maxPixels, double scale = 1.0,
                                       Error* error = nullptr, DecodeStats* stats = nullptr);
std::optional<Image> decodeImageWithin(const Bytes& data, std::uint64_t maxPixels, double scale = 1.0,
                                       Error* error = nullptr, DecodeStats* stats = nullptr);
std::optional<Image> loadImageFile(const std::filesystem::path& path, double scale = 1.0,
                                   Error* error = nullptr);

// Called with the data of every decode, on the thread that decodes it (tests count decodes and
// check where they run); empty removes it.
void setDecodeObserverForTesting(std::function<void(std::string_view data)> observer);

// PNG with alpha; empty on failure (an empty image).
Bytes encodePng(const Image& image);
// Baseline JPEG at `quality` from 0 (smallest) to 1 (best), composited on white; empty on failure.
Bytes encodeJpeg(const Image& image, double quality);

}  // namespace kit
