/*
 * Compresses packed RGB rows into a JPEG held in memory. encode checks the input, installs the
 * error manager and the destination, then feeds rows, while libjpeg calls back to grow and finally
 * trim the output vector. A libjpeg error jumps back into encode, which destroys the compressor
 * and returns the text.
 */
#include "linux/libjpeg_encoder.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vemora {

namespace {

constexpr std::size_t k_initial_output = 128 * 1024;
constexpr int k_quality = 60;

// libjpeg's default error handler ends the process; this one jumps back with the text.
struct ErrorManager {
  // Must stay the first member: libjpeg knows only this part, and on_error casts its address back
  // to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  errors->base.format_message(info, errors->text);
  // libjpeg does not expect error_exit to return.
  std::longjmp(errors->back, 1);
}
void on_message(j_common_ptr) {}  // warnings are not worth a line per frame

// Writes into a byte vector that starts at the reserved size and doubles when full.
struct VectorDestination {
  // First member for the same kind of cast, from info->dest.
  jpeg_destination_mgr base;
  std::vector<std::uint8_t>* out;
};

void init_destination(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  d->out->resize(k_initial_output);
  d->base.next_output_byte = d->out->data();
  d->base.free_in_buffer = d->out->size();
}
// Called when the buffer is full, so its whole size counts as written: 131072 bytes grow to 262144
// and writing goes on at offset 131072. The pointer is taken after the resize, which may move the
// storage.
boolean empty_output_buffer(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  std::size_t used = d->out->size();
  d->out->resize(used * 2);
  d->base.next_output_byte = d->out->data() + used;
  d->base.free_in_buffer = d->out->size() - used;
  return TRUE;
}
// Cuts off the unused tail: 262144 bytes with 62144 free leave 200000.
void term_destination(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  d->out->resize(d->out->size() - d->base.free_in_buffer);
}

}  // namespace

Outcome<std::vector<std::uint8_t>> LibjpegEncoder::encode(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                          std::uint32_t height) {
  using Result = Outcome<std::vector<std::uint8_t>>;
  if (width == 0 || height == 0 || width > 65535 || height > 65535)
    return Result::failure("Invalid image dimensions " + std::to_string(width) + "x" + std::to_string(height));
  // The cast comes first so that the product is computed in size_t; 65535 x 65535 x 3 does not fit
  // in 32 bits.
  if (rgb.size() < static_cast<std::size_t>(width) * height * 3) return Result::failure("RGB buffer too small");
  std::vector<std::uint8_t> out;
  out.reserve(k_initial_output);
  // Everything the jump can skip lives outside this frame's automatic objects with destructors.
  jpeg_compress_struct info{};
  ErrorManager errors{};
  VectorDestination destination{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.output_message = on_message;
  // Set before jpeg_create_compress, which can itself fail; the zeroed info can be destroyed even
  // then.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    return Result::failure(errors.text);
  }
  jpeg_create_compress(&info);
  destination.base.init_destination = init_destination;
  destination.base.empty_output_buffer = empty_output_buffer;
  destination.base.term_destination = term_destination;
  destination.out = &out;
  info.dest = &destination.base;

  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);  // the standard Huffman tables, YCbCr, JFIF marker
  jpeg_set_quality(&info, k_quality, TRUE);
  info.JFIF_major_version = 1;
  info.JFIF_minor_version = 2;
  // Full colour resolution instead of the halved default. This must follow jpeg_set_defaults,
  // which fills in comp_info.
  for (int i = 0; i < info.num_components; ++i) {
    info.comp_info[i].h_samp_factor = 1;
    info.comp_info[i].v_samp_factor = 1;
  }
  info.optimize_coding = FALSE;
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW rows[16];
    JDIMENSION count = 0;
    // libjpeg advances next_scanline itself, so each batch begins at the first row not yet taken:
    // height 20 goes in as 16 rows, then 4.
    while (count < 16 && info.next_scanline + count < info.image_height) {
      rows[count] = const_cast<JSAMPLE*>(rgb.data() + (info.next_scanline + count) * stride);
      ++count;
    }
    jpeg_write_scanlines(&info, rows, count);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return Result(std::move(out));
}

}  // namespace vemora
