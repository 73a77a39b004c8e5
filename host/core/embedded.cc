// Binds the assembler-embedded blobs (page store, icon, scripts) to C++ views.
#include "app_context.h"

extern "C" {
// Each blob lies between a start symbol and an end symbol; C linkage keeps these names unmangled
// so they match the symbols the embedding defines.
extern const unsigned char lumeo_page_blob[];
extern const unsigned char lumeo_page_blob_end[];
extern const unsigned char lumeo_window_icon[];
extern const unsigned char lumeo_window_icon_end[];
extern const char lumeo_bridge_main_js[];
extern const char lumeo_bridge_main_js_end[];
extern const char lumeo_bridge_isolated_js[];
extern const char lumeo_bridge_isolated_js_end[];
extern const char lumeo_links_js[];
extern const char lumeo_links_js_end[];
}

namespace lumeo {
// Unlike the blobs, the index has C++ linkage inside lumeo and is sized by a count rather than an
// end symbol.
extern const packed_entry lumeo_page_index[];
extern const std::size_t lumeo_page_index_size;

// Each length is the end symbol's address minus the start's; the scripts need no terminator, since
// each string_view carries its own size.
embedded_resources compiled_resources() {
    return {
        .page_index = {lumeo_page_index, lumeo_page_index_size},
        .page_blob = {reinterpret_cast<const std::byte*>(lumeo_page_blob),
                      size_t(lumeo_page_blob_end - lumeo_page_blob)},
        .window_icon_rgba = {lumeo_window_icon, size_t(lumeo_window_icon_end - lumeo_window_icon)},
        .bridge_main_script = {lumeo_bridge_main_js,
                               size_t(lumeo_bridge_main_js_end - lumeo_bridge_main_js)},
        .bridge_isolated_script = {lumeo_bridge_isolated_js,
                                   size_t(lumeo_bridge_isolated_js_end - lumeo_bridge_isolated_js)},
        .link_script = {lumeo_links_js, size_t(lumeo_links_js_end - lumeo_links_js)},
    };
}

} // namespace lumeo
