#pragma once
// One decoder a format, behind DecodePicture (PictureDecode.h). Each
// checks the declared size with DeclaredSizeError before taking pixel
// memory and fills Width, Height, Orientation and Grey, or sets Error.

#include <cstddef>
#include <cstdint>

#include "pictures/PictureDecode.h"

// Formats decoded whole before they are reduced hold 4 bytes a pixel: at
// most 256 MiB.
inline constexpr uint64_t kMaxWholePicturePixels = 64'000'000;

// TooLarge for dimensions above the limits, Broken for a zero side, None
// otherwise; for None, the decoder's memory for that size
// (DecodeWorkingBytes) is told to the decode's TDecodeMemory.
TPictureError DeclaredSizeError(uint64_t width, uint64_t height);
// A decoder that will take more than DecodeWorkingBytes says so before it
// does: bytes in all.
void NeedWorkingBytes(uint64_t bytes);
// The content turned out to be of format (a camera RAW file built on
// TIFF): the sizes declared from now on are judged as its.
void DecodingAs(TPictureFormat format);

// Width and Height as stored become the sides as shown.
void ApplyOrientationToSides(TDecodedPicture& picture);

void DecodeJpeg(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodePng(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodeWebp(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodeHeif(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodeBmp(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodeGif(const uint8_t* data, size_t size, TDecodedPicture& picture);
void DecodeTiff(const uint8_t* data, size_t size, TDecodedPicture& picture);
// A camera RAW file libraw knows: true with picture filled from its
// embedded preview (or its error); false for any other content.
bool DecodeRaw(const uint8_t* data, size_t size, TDecodedPicture& picture);
