/*
 * Tests the page store that serves the packed pages: its lookup order and misses, MIME types by
 * extension, refusal of broken indexes and blobs, the Brotli codec on its own, and percent
 * decoding of request paths. store_fixture holds the keys, the index entries and the blob, and a
 * page_store made from it only views that data.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/brotli_codec.h"
#include "core/page_store.h"
#include "core/percent.h"

namespace {

// A view over the string's storage, so the string must outlive it.
std::span<const std::byte> bytes_of(const std::string& s) {
    return std::as_bytes(std::span(s));
}

// Builds an in-memory store the way the packer does: sorted keys, one concatenated blob.
struct store_fixture {
    std::vector<std::string> keys;
    std::vector<lumeo::packed_entry> entries;
    std::string blob;

    // Files are sorted first because validate refuses an index out of key order. Each entry
    // records its offset in the blob, its compressed length and its original length.
    explicit store_fixture(std::vector<std::pair<std::string, std::string>> files) {
        std::sort(files.begin(), files.end());
        // The entries keep c_str() pointers into keys. Reserving up front stops push_back from
        // reallocating and leaving those pointers dangling.
        keys.reserve(files.size());
        for (auto& [key, content] : files) {
            keys.push_back(key);
            auto packed = lumeo::brotli::compress(bytes_of(content), 5).value();
            entries.push_back({keys.back().c_str(), blob.size(), packed.size(), content.size()});
            blob += packed;
        }
    }
    // The store only views entries and blob, so it must not outlive the fixture.
    lumeo::page_store store() const { return {entries, bytes_of(blob)}; }
};

} // namespace

// A path is tried as given, then with .html added, then as a folder's index.html. So /about finds
// the bare entry, /guide prefers guide.html, and a trailing slash goes straight to index.html. The
// misses show that matching is exact and case-sensitive, that relative or ../ paths are not
// normalized, and that "/" has no entry here.
TEST(PageStore, LookupOrderIsPathThenHtmlThenIndex) {
    store_fixture f({{"/home.html", "home"},
                     {"/about", "bare about"},
                     {"/about.html", "about page"},
                     {"/guide.html", "guide page"},
                     {"/guide/index.html", "guide index"},
                     {"/docs/index.html", "docs index"},
                     {"/assets/inter-latin-400.woff2", "font"}});
    auto store = f.store();
    ASSERT_TRUE(store.validate().ok());
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home.html", "home"},     {"/home", "home"},
        {"/about", "bare about"},   {"/guide", "guide page"},
        {"/docs", "docs index"},    {"/docs/", "docs index"},
        {"/guide/", "guide index"}, {"/assets/inter-latin-400.woff2", "font"},
    };
    for (const auto& [path, content] : cases) {
        auto file = store.load(path);
        ASSERT_TRUE(file.ok()) << path << ": " << file.error_message();
        EXPECT_EQ(file.value().bytes, content) << path;
    }
    for (std::string missing : {"/", "/nope", "/home.htm", "/HOME.html", "/assets", "home.html",
                                "/docs/index.htm", "/../home.html"})
        EXPECT_FALSE(store.load(missing).ok()) << missing;
}

// The type comes from the last extension, compared without regard to case. An unknown extension, a
// name with no extension, or a dot only in a folder name gives application/octet-stream.
TEST(PageStore, MimeTypesByExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a.html", "text/html"},
        {"/a.js", "text/javascript"},
        {"/a.mjs", "text/javascript"},
        {"/a.css", "text/css"},
        {"/a.json", "application/json"},
        {"/a.woff2", "font/woff2"},
        {"/a.woff", "font/woff"},
        {"/a.svg", "image/svg+xml"},
        {"/a.png", "image/png"},
        {"/a.wasm", "application/wasm"},
        {"/a.map", "application/json"},
        {"/a.txt", "text/plain"},
        {"/a.ttf", "font/ttf"},
        {"/A.HTML", "text/html"},
        {"/a.js.map", "application/json"},
        {"/a.pdf", "application/octet-stream"},
        {"/noext", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases)
        EXPECT_EQ(lumeo::mime_for_path(path), mime) << path;
}

// validate catches an entry that runs past the blob and keys out of order. A wrong recorded size
// and a flipped first byte are checked through load instead.
TEST(PageStore, RejectsBrokenIndexesAndBlobs) {
    store_fixture f({{"/a.html", "aaaa"}, {"/b.html", "bbbb"}});
    auto broken = f.entries;
    broken[1].compressed_size = f.blob.size(); // runs past the end
    EXPECT_FALSE(lumeo::page_store(broken, bytes_of(f.blob)).validate().ok());

    broken = f.entries;
    std::swap(broken[0], broken[1]);
    EXPECT_FALSE(lumeo::page_store(broken, bytes_of(f.blob)).validate().ok());

    broken = f.entries;
    broken[0].size += 1; // recorded size disagrees with the stream
    EXPECT_FALSE(lumeo::page_store(broken, bytes_of(f.blob)).load("/a.html").ok());
    // After += 1 and then -= 2, the recorded size is one below the real length.
    broken[0].size -= 2;
    EXPECT_FALSE(lumeo::page_store(broken, bytes_of(f.blob)).load("/a.html").ok());

    std::string corrupt = f.blob;
    corrupt[0] = char(~corrupt[0]);
    EXPECT_FALSE(lumeo::page_store(f.entries, bytes_of(corrupt)).load("/a.html").ok());
}

TEST(Brotli, RoundTripsTextBinaryAndEmpty) {
    // The fixed seed keeps the 300000 random bytes the same on every run. They barely compress,
    // while 20000 repeated lines compress well, and both go through qualities 1 and 11.
    std::mt19937 rng(7);
    std::string random(300000, '\0');
    for (char& c : random)
        c = char(rng());
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + " of the Workspace bundle\n";
    for (const std::string& input : {std::string(), std::string("x"), text, random}) {
        for (int quality : {1, 11}) {
            auto packed = lumeo::brotli::compress(bytes_of(input), quality);
            ASSERT_TRUE(packed.ok());
            // decompress is given the exact original size, as an index entry would supply it.
            auto unpacked = lumeo::brotli::decompress(bytes_of(packed.value()), input.size());
            ASSERT_TRUE(unpacked.ok()) << unpacked.error_message();
            EXPECT_EQ(unpacked.value(), input);
        }
    }
}

// Decoding happens in one pass, so %2F becomes a plain slash. A lone or truncated percent sign,
// non-hex digits or an encoded NUL give no value.
TEST(PageStore, PercentDecoding) {
    EXPECT_EQ(lumeo::percent_decode("/a%20b%2Fc").value(), "/a b/c");
    EXPECT_EQ(lumeo::percent_decode("/%C3%A9t%C3%A9").value(), "/\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(lumeo::percent_decode("/plain").value(), "/plain");
    for (std::string bad : {"/%", "/%2", "/%zz", "/a%00b"})
        EXPECT_FALSE(lumeo::percent_decode(bad).has_value()) << bad;
}
