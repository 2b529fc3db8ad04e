#include "platform/web/image.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

// Pictures from outside go through libpng and libjpeg-turbo, which are hardened and fuzzed upstream.
// libjpeg reports damage through a callback that must not return: it jumps back into the decode.

namespace web {

ImageFormat sniffImageFormat(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() >= sizeof kPng && std::memcmp(bytes.data(), kPng, sizeof kPng) == 0)
        return ImageFormat::Png;
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

namespace {

std::string tooLarge(int w, int h, int maxSide) {
    return "image too large: " + std::to_string(w) + "x" + std::to_string(h) + " (limit " +
           std::to_string(maxSide) + ")";
}

bool sidesFit(long long w, long long h, int maxSide) {
    return w > 0 && h > 0 && w <= maxSide && h <= maxSide;
}

// ---- PNG ----

bool decodePng(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& rgba, int& width, int& height,
               std::string& error, int maxSide) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("corrupt image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    if (!sidesFit(image.width, image.height, maxSide)) {
        error = tooLarge(static_cast<int>(std::min<png_uint_32>(image.width, INT_MAX)),
                         static_cast<int>(std::min<png_uint_32>(image.height, INT_MAX)), maxSide);
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        error = std::string("corrupt image: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // A warning (a bad CRC in an ancillary chunk, say) still gives a whole picture.
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.swap(pixels);
    png_image_free(&image);
    return true;
}

// ---- JPEG ----

// A progressive file may carry thousands of tiny scans, each a full pass over the coefficients.
constexpr int kMaxJpegScans = 256;

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegFail(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<JpegError*>(cinfo->err);
    e->manager.format_message(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {} // warnings (extra bytes, a short stream) are not failures

void jpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(e->message, sizeof e->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(e->jump, 1);
    }
}

// Returns false with error set. The pixels go straight into the caller's rgba (memory that outlives
// the jump); the only local changed after setjmp is volatile.
bool decodeJpeg(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& rgba, int& width, int& height,
                std::string& error, int maxSide) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
    cinfo.err = jpeg_std_error(&jerr.manager);
    jerr.manager.error_exit = jpegFail;
    jerr.manager.emit_message = jpegQuiet;
    jerr.message[0] = '\0';
    volatile bool created = false;
    if (setjmp(jerr.jump)) {
        if (created) jpeg_destroy_decompress(&cinfo);
        rgba.clear();
        error = std::string("corrupt image: ") + jerr.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    created = true;
    // The library's own pools: a bound well above what the largest accepted picture needs.
    cinfo.mem->max_memory_to_use = 256l << 20;
    progress.progress_monitor = jpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!sidesFit(cinfo.image_width, cinfo.image_height, maxSide)) {
        error = tooLarge(static_cast<int>(std::min<JDIMENSION>(cinfo.image_width, INT_MAX)),
                         static_cast<int>(std::min<JDIMENSION>(cinfo.image_height, INT_MAX)), maxSide);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4 || cinfo.output_width != cinfo.image_width ||
        cinfo.output_height != cinfo.image_height) {
        jpeg_destroy_decompress(&cinfo);
        error = "corrupt image: unexpected output layout";
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 4;
    rgba.assign(stride * cinfo.output_height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgba.data() + stride * cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break; // a memory source never suspends
    }
    const bool whole = cinfo.output_scanline == cinfo.output_height;
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    if (whole) jpeg_finish_decompress(&cinfo);
    created = false;
    jpeg_destroy_decompress(&cinfo);
    if (!whole) {
        rgba.clear();
        error = "corrupt image: the picture data ends early";
        return false;
    }
    return true;
}

} // namespace

bool decodeImage(std::span<const std::uint8_t> bytes, Picture& out, std::string& error, int maxSide) {
    const ImageFormat format = sniffImageFormat(bytes);
    if (format == ImageFormat::Unknown) {
        error = "not a PNG or JPEG image";
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        error = "image too large";
        return false;
    }
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    const bool ok = format == ImageFormat::Png ? decodePng(bytes, rgba, w, h, error, maxSide)
                                               : decodeJpeg(bytes, rgba, w, h, error, maxSide);
    if (!ok) return false;
    // Trust only what the decoder actually produced.
    if (rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
        error = "corrupt image: size changed while decoding";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba = std::move(rgba);
    error.clear();
    return true;
}

} // namespace web
