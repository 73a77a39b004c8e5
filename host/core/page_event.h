#pragma once

#include <string>
#include <string_view>

namespace lumeo::page_event {

// A JavaScript string literal holding `text`; bytes that are not UTF-8 become U+FFFD, so the
// literal is always valid script whatever a file name holds.
std::string string_literal(std::string_view text);

struct download_outcome {
    std::string suggested; // the name the page asked for
    std::string file;      // the base name written (or that would have been)
    bool ok = false;       // true once the file is completely written
    std::string error;     // a short reason when not ok
};

// Script for the page's own world that tells it what became of one of its downloads: a
// "lumeo-download" event on window with detail {suggested, file, ok, error}.
std::string download_script(const download_outcome& outcome);

} // namespace lumeo::page_event
