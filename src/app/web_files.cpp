/*
 * Finds a page file by binary search, which needs webFiles() sorted by path in plain byte order.
 */
#include "app/web_files.h"

#include <algorithm>

namespace tav {

const WebFile* findWebFile(std::string_view path) {
    const auto files = webFiles();
    auto it = std::lower_bound(files.begin(), files.end(), path,
                               [](const WebFile& f, std::string_view p) { return f.path < p; });
    return (it != files.end() && it->path == path) ? &*it : nullptr;
}

}  // namespace tav
