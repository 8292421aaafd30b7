/*
 * Turns a path from a URL into a file below one folder, or into a 403 or 404 with its reason, and
 * gives the media type to send a file with. A lookup checks the text of the path first, then its
 * extension, and touches the disk only after both pass. Links are resolved last, and the result is
 * compared with the root, which was itself resolved at construction.
 */
#include "serve/served_files.h"

#include <algorithm>
#include <map>

#include "model/message_text.h"

namespace vrix_host::serve {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether `inner` is `outer` or below it; both canonical.
bool inside(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, so /srv/layout2 is not inside /srv/layout although its text
    // starts the same.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

// fs::canonical throws for a root that does not exist, and inside() depends on the root being
// resolved.
served_folder::served_folder(const fs::path& root, std::set<std::string> extensions)
    : root_(fs::canonical(root)), extensions_(std::move(extensions)) {}

served_file served_folder::find(std::string_view relative) const {
    const served_file refused{{}, 403, "the path " + in_quotes(relative) + " is not allowed"};
    if (relative.empty()) return {{}, 404, "no file named"};
    // Segment by segment: no empty, "." or ".." segments, no backslashes and no control
    // characters (a NUL among them).
    std::size_t start = 0;
    // The <= lets a trailing slash count: "a/" has size 2, and the turn with start 2 sees an empty
    // segment and refuses.
    while (start <= relative.size()) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        const std::string_view segment = relative.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") {
            return {{}, 403, "the path " + in_quotes(relative) + " leaves the served folder or has an empty part"};
        }
        for (char c : segment) {
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return refused;
        }
        start = end + 1;
    }
    const fs::path wanted = root_ / fs::path(std::string(relative));
    if (!extensions_.empty() && extensions_.count(lower(wanted.extension().string())) == 0) {
        return {{}, 403, "only image files are served from the layout folder, not " + in_quotes(relative)};
    }
    std::error_code error;
    // Resolves every link and fails for a missing file, so only an existing path reaches the
    // inside() check.
    const fs::path real = fs::canonical(wanted, error);
    if (error) return {{}, 404, "no file " + in_quotes(relative)};
    if (!inside(real, root_)) {
        return {{}, 403, "the path " + in_quotes(relative) + " leads outside the served folder"};
    }
    if (!fs::is_regular_file(real, error)) return {{}, 404, "no file " + in_quotes(relative)};
    return {real, 200, ""};
}

std::string content_type_of(const fs::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"}, {".json", "application/json"},
        {".png", "image/png"}, {".jpg", "image/jpeg"}, {".jpeg", "image/jpeg"},
        {".gif", "image/gif"}, {".svg", "image/svg+xml"}, {".bmp", "image/bmp"},
        {".webp", "image/webp"}, {".ico", "image/x-icon"},
    };
    const auto found = types.find(lower(file.extension().string()));
    return found == types.end() ? "application/octet-stream" : found->second;
}

// Lower case, as find() lowers a name's extension before looking it up here.
std::set<std::string> image_extensions() {
    return {".png", ".jpg", ".jpeg", ".gif", ".svg", ".bmp", ".webp", ".ico"};
}

}  // namespace vrix_host::serve
