/*
 * Picks the Content-Type for a page file by comparing the end of its path with a fixed table.
 */
#pragma once
// Content types of the page files, by extension.
#include <string_view>

namespace tav {

struct ExtType {
    std::string_view ext;
    std::string_view type;
};

inline constexpr ExtType kContentTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".woff", "font/woff"},
    {".txt", "text/plain; charset=utf-8"},
    {".json", "application/json"},
    {".png", "image/png"},
};

// Case counts and the dot is part of the suffix: "app.JS" matches no entry and gets the binary
// default.
constexpr std::string_view contentTypeFor(std::string_view path) {
    for (const auto& e : kContentTypes)
        if (path.size() >= e.ext.size() && path.substr(path.size() - e.ext.size()) == e.ext)
            return e.type;
    return "application/octet-stream";
}

}  // namespace tav
