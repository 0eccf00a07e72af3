// TIFF (and the camera RAW files built on it): not read yet; such files
// are reported as of a kind not read.
#include "pictures/PictureDecoders.h"

void DecodeTiff(const uint8_t*, size_t, TDecodedPicture& picture) { picture.Error = TPictureError::Unsupported; }
