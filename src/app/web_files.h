#pragma once
// The page files built into the program from web/ (generated table).
#include <span>
#include <string_view>

namespace tav {

struct WebFile {
    std::string_view path;  // relative to web/, "/"-separated: "index.html", "js/core/store.js"
    std::string_view contentType;
    std::string_view data;
    std::string_view etag;  // quoted, from a hash of data made at build time: "\"0123abcd…\""
};

std::span<const WebFile> webFiles();  // sorted by path

// Exact match on the relative path; null when there is no such file.
const WebFile* findWebFile(std::string_view path);

}  // namespace tav
