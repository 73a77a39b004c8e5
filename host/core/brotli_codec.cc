#include "brotli_codec.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

namespace lumeo::brotli {

result<std::string> compress(std::span<const std::byte> input, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(input.size()), '\0');
    size_t out_size = out.size();
    // A large window helps the multi-megabyte scripts and fonts of the page.
    if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, input.size(),
                               reinterpret_cast<const uint8_t*>(input.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return error{"brotli compression failed"};
    out.resize(out_size);
    return out;
}

result<std::string> decompress(std::span<const std::byte> input, std::size_t expected_size) {
    // One extra byte of room lets an overlong stream be told apart from an exact one.
    std::string out(expected_size + 1, '\0');
    size_t out_size = out.size();
    BrotliDecoderResult r =
        BrotliDecoderDecompress(input.size(), reinterpret_cast<const uint8_t*>(input.data()),
                                &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (r != BROTLI_DECODER_RESULT_SUCCESS)
        return error{"brotli stream is corrupt or larger than recorded"};
    if (out_size != expected_size)
        return error{"brotli stream size differs from the recorded size"};
    out.resize(out_size);
    return out;
}

} // namespace lumeo::brotli
