// A caller's own limits on the images decoded and made by the conversions its
// thread runs while the scope lives (the library's Limits, as libspng lets a
// caller set its own): the most bytes of pixels one image may take, and the
// share of the memory in place of the machine's half (image/loader.h).
// Decoding and the checks of a result's size run on the conversion's own
// thread, so the scope holds for all of them.
#pragma once

class ImageLimitsScope {
  public:
    // largest_image_bytes 0: no cap of the caller's; memory_share above 0, at
    // most 1, of the machine's memory (its container's, where that is less),
    // held within the bounds of image/loader.h as the machine's half is.
    ImageLimitsScope(long long largest_image_bytes, double memory_share);
    ~ImageLimitsScope();
    ImageLimitsScope(const ImageLimitsScope&) = delete;
    ImageLimitsScope& operator=(const ImageLimitsScope&) = delete;

  private:
    long long previous_;
};
