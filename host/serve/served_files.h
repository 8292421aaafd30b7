// The files the server hands out: the page's own assets, and the images of the layout folder.
// A request names a file by a path below a folder; the path may not leave it, by ".." (the
// server decodes %2e%2e before this sees it), by a symbolic link that points outside, or by
// any other trick: the file found is checked to lie inside the folder once every link is
// resolved.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vrix_host::serve {

struct served_file {
    std::filesystem::path path;  // when found
    int status = 200;            // 200, or 403 (not allowed) or 404 (no such file)
    std::string problem;         // why not, for the response
};

class served_folder {
public:
    // `root` must exist. `extensions` (".png", lower case) limits which files are served; empty
    // serves every file.
    served_folder(const std::filesystem::path& root, std::set<std::string> extensions = {});

    // The file at `relative`, a decoded URL path below the folder ("images/a.png").
    served_file find(std::string_view relative) const;
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;  // canonical
    std::set<std::string> extensions_;
};

// The media type for a file's extension; application/octet-stream for others.
std::string content_type_of(const std::filesystem::path& file);

// The image files a layout folder may serve.
std::set<std::string> image_extensions();

}  // namespace vrix_host::serve
