/*
 * Stores PDFs under one folder, each named by the SHA-256 of its bytes, and carries their bytes
 * through base64 for the bridge. sha256_hex runs compress over every full 64-byte block, then over
 * one or two padded tail blocks. keep hashes the bytes and writes through a temporary file that is
 * flushed and renamed into place. read and remove reach a file only through file_path, so an id
 * must pass is_valid_id first. errno_text turns system error codes into the words these results
 * carry.
 */
#include "attachments.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumeo::attachments {

namespace detail {

// Sixty-four words, one added in each round of compress as k[i].
constexpr std::array<std::uint32_t, 64> k = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must lie in 1..31, since a shift by 32 is undefined; the calls here use 2 to 25.
std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into the eight-word state h: the first 16 schedule words are read
// big-endian, the rest derive from earlier ones, then 64 rounds run on copies of h that are added
// back at the end.
void compress(std::array<std::uint32_t, 8>& h, const unsigned char* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
               (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, hh] = h;
    for (int i = 0; i < 64; ++i) {
        std::uint32_t t1 =
            hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
        std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        hh = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += hh;
}

// Gives disk-full and cannot-write codes words the user can act on and falls back to strerror for
// every other code.
std::string errno_text(int err) {
    if (err == ENOSPC || err == EDQUOT)
        return "the disk is full";
    if (err == EACCES || err == EPERM || err == EROFS)
        return "the attachments folder cannot be written";
    return std::strerror(err);
}

// Loops until every byte is written, retrying a write cut short by a signal; a write of zero bytes
// is reported as a full disk.
status write_all(int fd, std::span<const unsigned char> bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return error{errno_text(n < 0 ? errno : ENOSPC)};
        at += std::size_t(n);
    }
    return success();
}

constexpr std::string_view alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of alphabet: the character's index there, or -1 for anything else, '=' included.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace detail

std::string sha256_hex(std::span<const unsigned char> bytes) {
    std::array<std::uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // full is the length rounded down to a multiple of 64; for 130 bytes it is 128, leaving rest 2
    // for the tail.
    std::size_t full = bytes.size() / 64 * 64;
    for (std::size_t i = 0; i < full; i += 64)
        detail::compress(h, bytes.data() + i);
    std::array<unsigned char, 128> tail{};
    std::size_t rest = bytes.size() - full;
    if (rest)
        std::memcpy(tail.data(), bytes.data() + full, rest);
    tail[rest] = 0x80;
    // The tail needs rest bytes, the 0x80 byte and an 8-byte length: rest 55 fits one block (64
    // bytes), rest 56 needs two (65 > 64). Empty input gives one block starting with 0x80.
    std::size_t blocks = rest + 9 > 64 ? 2 : 1;
    std::uint64_t bits = std::uint64_t(bytes.size()) * 8;
    // The bit length goes big-endian into the last eight bytes of the final tail block.
    for (int i = 0; i < 8; ++i)
        tail[blocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    for (std::size_t b = 0; b < blocks; ++b)
        detail::compress(h, tail.data() + 64 * b);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    // Each state word is printed as eight hex digits, most significant first, giving 64 digits in
    // all.
    for (std::uint32_t word : h)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += hex[(word >> shift) & 0xf];
    return out;
}

bool is_valid_id(std::string_view id) {
    if (id.size() != 64)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

result<std::filesystem::path> file_path(const std::filesystem::path& folder, std::string_view id) {
    // Only hex digits pass, so no separator, dot, NUL or other name can reach the file system.
    if (!is_valid_id(id))
        return error{"not a kept file's id"};
    return folder / (std::string(id) + ".pdf");
}

result<std::string> keep(const std::filesystem::path& folder,
                         std::span<const unsigned char> bytes) {
    if (bytes.size() > max_bytes)
        return error{"the file is too large to keep"};
    // target always holds a path, since sha256_hex yields exactly the 64 lowercase hex digits
    // is_valid_id accepts.
    std::string id = sha256_hex(bytes);
    auto target = file_path(folder, id);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return error{detail::errno_text(ec.value())};
    // lstat does not follow links, so a link under the target's name fails S_ISREG and is replaced
    // by the rename below.
    struct stat st {};
    // The same bytes are kept already; nothing is written twice.
    if (::lstat(target.value().c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        std::uint64_t(st.st_size) == bytes.size())
        return id;
    // The temporary file sits in the same folder so rename stays on one file system; its leading
    // dot and suffix keep it from ever passing is_valid_id.
    std::string temp = (folder / ("." + id + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return error{detail::errno_text(errno)};
    status written = detail::write_all(fd, bytes);
    // fsync runs before rename so the bytes reach the disk before the id's name appears.
    if (written && ::fsync(fd) != 0)
        written = error{detail::errno_text(errno)};
    // A close failure is recorded only when nothing failed earlier, so the first error is the one
    // reported.
    if (::close(fd) != 0 && written)
        written = error{detail::errno_text(errno)};
    if (written && ::rename(temp.c_str(), target.value().c_str()) != 0)
        written = error{detail::errno_text(errno)};
    // Any failure removes the temporary file, so no file is left under the id.
    if (!written) {
        ::unlink(temp.c_str());
        return error{written.error_message()};
    }
    return id;
}

result<std::vector<unsigned char>> read(const std::filesystem::path& folder, std::string_view id) {
    auto path = file_path(folder, id);
    if (!path)
        return error{path.error_message()};
    // A link planted in the folder is not followed out of it.
    int fd = ::open(path.value().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return error{errno == ENOENT ? "the kept file is missing" : detail::errno_text(errno)};
    struct stat st {};
    // Checked on the open descriptor, so the type and size are those of the file actually read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) > max_bytes) {
        ::close(fd);
        return error{"the kept file cannot be read"};
    }
    std::vector<unsigned char> bytes(std::size_t(st.st_size));
    std::size_t at = 0;
    while (at < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += std::size_t(n);
    }
    ::close(fd);
    // Trimmed to what was read if the file ended early or a read failed.
    bytes.resize(at);
    return bytes;
}

status remove(const std::filesystem::path& folder, std::string_view id) {
    auto path = file_path(folder, id);
    if (!path)
        return error{path.error_message()};
    if (::unlink(path.value().c_str()) != 0 && errno != ENOENT)
        return error{detail::errno_text(errno)};
    return success();
}

// Encodes each three bytes as four characters and pads the last group: 0x4D 0x61 make v =
// 0x4D6100, sextets 19, 22, 4, and "TWE=".
std::string base64_encode(std::span<const unsigned char> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t v =
            (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6)
            out += detail::alphabet[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint32_t(bytes[i + 1]) << 8;
        out += detail::alphabet[(v >> 18) & 63];
        out += detail::alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? detail::alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Accepts '=' only in the final quartet, at position 3 or at both 2 and 3; any character after a
// pad fails. A pad still shifts v six bits, so "TWE=" gives v = 0x4D6100 and, with pad 1, the
// bytes 0x4D 0x61. Empty text yields no bytes.
result<std::vector<unsigned char>> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return error{"the data is not base64"};
    std::vector<unsigned char> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int pad = 0;
        std::uint32_t v = 0;
        for (int j = 0; j < 4; ++j) {
            char c = text[i + j];
            bool last = i + 4 == text.size();
            if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++pad;
                v <<= 6;
                continue;
            }
            int s = detail::sextet(c);
            if (s < 0 || pad)
                return error{"the data is not base64"};
            v = (v << 6) | std::uint32_t(s);
        }
        out.push_back(static_cast<unsigned char>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<unsigned char>(v >> 8));
        if (pad < 1)
            out.push_back(static_cast<unsigned char>(v));
    }
    return out;
}

} // namespace lumeo::attachments
