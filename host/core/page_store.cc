/*
 * Serves the page's files from a build-time index of Brotli streams packed into one blob.
 * page_store holds spans over the index and the blob without copying them, so both must outlive
 * it. validate should pass before any lookup: find's binary search needs a sorted index, and
 * load's subspan needs every entry inside the blob. load resolves a request path, decompresses the
 * matching stream and pairs it with the content type from mime_for_path.
 */
#include "page_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "brotli_codec.h"

namespace lumeo {

namespace detail {

constexpr std::array<std::pair<std::string_view, std::string_view>, 13> mime_table{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".mjs", "text/javascript"},
    {".css", "text/css"},
    {".json", "application/json"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".wasm", "application/wasm"},
    {".map", "application/json"},
    {".txt", "text/plain"},
    {".ttf", "font/ttf"},
}};

} // namespace detail

// Only the name after the last slash is examined, so the dot in "/a.b/file" is not taken as an
// extension. Matching ignores case: "/LOGO.PNG" gives image/png.
std::string_view mime_for_path(std::string_view path) {
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return "application/octet-stream";
    std::string ext(name.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& [suffix, mime] : detail::mime_table)
        if (ext == suffix)
            return mime;
    return "application/octet-stream";
}

page_store::page_store(std::span<const packed_entry> entries, std::span<const std::byte> blob)
    : m_entries(entries), m_blob(blob) {}

status page_store::validate() const {
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const packed_entry& e = m_entries[i];
        if (!e.path || e.path[0] != '/')
            return error{"page store entry " + std::to_string(i) + " has no absolute path"};
        // The size is compared with the space left after the offset, rather than adding offset and
        // size, so huge values cannot overflow the check.
        if (e.offset > m_blob.size() || e.compressed_size > m_blob.size() - e.offset)
            return error{std::string("page store entry ") + e.path + " lies outside the blob"};
        // Rejecting equal neighbours as well as out-of-order ones also catches duplicate paths.
        if (i > 0 && std::strcmp(m_entries[i - 1].path, e.path) >= 0)
            return error{std::string("page store index is not sorted at ") + e.path};
    }
    return success();
}

const packed_entry* page_store::find(std::string_view key) const {
    // lower_bound finds the first entry not less than the key; the exact comparison below rejects
    // a mere neighbour.
    auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), key,
        [](const packed_entry& e, std::string_view k) { return std::string_view(e.path) < k; });
    if (it == m_entries.end() || std::string_view(it->path) != key)
        return nullptr;
    return &*it;
}

// "/docs" tries "/docs", then "/docs.html", then "/docs/index.html"; the first that exists wins.
const packed_entry* page_store::resolve(std::string_view request_path) const {
    std::string path(request_path);
    if (const packed_entry* e = find(path))
        return e;
    if (const packed_entry* e = find(path + ".html"))
        return e;
    // "/docs/" must become "/docs/index.html", not "/docs//index.html".
    std::string dir = path.ends_with('/') ? path : path + "/";
    return find(dir + "index.html");
}

result<served_file> page_store::load(std::string_view request_path) const {
    const packed_entry* e = resolve(request_path);
    if (!e)
        return error{"not found: " + std::string(request_path)};
    // The stream is cut from the blob at the entry's offset and compressed size, and its recorded
    // uncompressed size is passed along.
    auto bytes = brotli::decompress(m_blob.subspan(e->offset, e->compressed_size), e->size);
    if (!bytes)
        return error{std::string(e->path) + ": " + bytes.error_message()};
    // The content type comes from the matched key, so "/docs" answered by "/docs/index.html" is
    // served as text/html.
    return served_file{e->path, std::string(mime_for_path(e->path)), std::move(bytes).value()};
}

} // namespace lumeo
