// Reads back what a burn left in an image file: the root of its newest
// session. The burner works in its own process, so libisofs is started here
// for the test's (once, and left open as the burner leaves it).
#pragma once

#include <libisofs/libisofs.h>

#include <cstdint>
#include <map>
#include <string>

namespace vexlo::test {

// The root of the newest session of an image file: name -> size.
struct ImageListing {
    bool ok = false;
    std::string volume;
    std::map<std::string, uint64_t> files;
};

inline ImageListing ReadImage(const std::string &path)
{
    ImageListing out;
    static const bool started = iso_init() == 1;
    if (!started)
        return out;
    IsoDataSource *src = nullptr;
    IsoReadOpts *opts = nullptr;
    IsoImage *image = nullptr;
    if (iso_data_source_new_from_file(path.c_str(), &src) == 1 && iso_read_opts_new(&opts, 0) == 1
        && iso_image_new("read", &image) == 1) {
        IsoReadImageFeatures *features = nullptr;
        if (iso_image_import(image, src, opts, &features) == 1) {
            out.ok = true;
            out.volume = iso_image_get_volume_id(image);
            IsoDirIter *iter = nullptr;
            iso_dir_get_children(iso_image_get_root(image), &iter);
            IsoNode *node = nullptr;
            while (iso_dir_iter_next(iter, &node) == 1) {
                uint64_t size = 0;
                if (iso_node_get_type(node) == LIBISO_FILE)
                    size = iso_stream_get_size(iso_file_get_stream(reinterpret_cast<IsoFile *>(node)));
                out.files[iso_node_get_name(node)] = size;
            }
            iso_dir_iter_free(iter);
            iso_read_image_features_destroy(features);
        }
    }
    if (image)
        iso_image_unref(image);
    if (opts)
        iso_read_opts_free(opts);
    if (src)
        iso_data_source_unref(src);
    return out;
}

} // namespace vexlo::test
