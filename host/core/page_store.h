#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "result.h"

namespace lumeo {

// One file of the page as the build-time packer lays it out: a Brotli stream inside one blob.
struct packed_entry {
    const char* path; // "/" + path relative to the page folder
    std::uint64_t offset;
    std::uint64_t compressed_size;
    std::uint64_t size;
};

struct served_file {
    std::string path; // the store key that answered
    std::string mime;
    std::string bytes;
};

std::string_view mime_for_path(std::string_view path);

class page_store {
public:
    // The entries must be sorted by path (the packer sorts them).
    page_store(std::span<const packed_entry> entries, std::span<const std::byte> blob);

    // Checks that every entry lies inside the blob and the index is sorted and unique.
    status validate() const;

    const packed_entry* find(std::string_view key) const;

    // Tries the path, then path + ".html", then path + "/index.html".
    const packed_entry* resolve(std::string_view request_path) const;

    result<served_file> load(std::string_view request_path) const;

    std::size_t size() const { return m_entries.size(); }

private:
    std::span<const packed_entry> m_entries;
    std::span<const std::byte> m_blob;
};

} // namespace lumeo
