// The probe's fixture page: the product's resources with a small test page in place of the
// Workspace.
#include "core/app_context.h"

extern "C" {
extern const unsigned char lumeo_fixture_page_blob[];
extern const unsigned char lumeo_fixture_page_blob_end[];
}

namespace lumeo {
extern const packed_entry lumeo_fixture_page_index[];
extern const std::size_t lumeo_fixture_page_index_size;

embedded_resources fixture_resources() {
    embedded_resources r = compiled_resources();
    r.page_index = {lumeo_fixture_page_index, lumeo_fixture_page_index_size};
    r.page_blob = {reinterpret_cast<const std::byte*>(lumeo_fixture_page_blob),
                   size_t(lumeo_fixture_page_blob_end - lumeo_fixture_page_blob)};
    return r;
}

} // namespace lumeo
