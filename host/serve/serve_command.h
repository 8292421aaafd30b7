// The `serve` subcommand of vrix_host: its options, and the session they start.
#pragma once

#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>

namespace vrix_host::serve {

struct serve_options;

// Where the page's files are by default: serve/ in `program_folder` (the build puts them there),
// else `installed` relative to it (where the kit installs them) when index.html is there, else
// serve/ all the same (the session then says they are missing).
std::filesystem::path default_page_folder(const std::filesystem::path& program_folder,
                                          const std::filesystem::path& installed);

class serve_command {
public:
    // Adds `serve` to `app`. `program_folder` is where the build puts the default panel
    // library (`default_library`), its layout and images, the default facility and the page.
    serve_command(CLI::App& app, std::filesystem::path program_folder, const char* default_library);
    ~serve_command();

    bool chosen() const;
    // Runs the session with the options given; returns its exit status.
    int run() const;

private:
    CLI::App* command_;
    std::filesystem::path here_;
    std::filesystem::path default_library_;
    std::unique_ptr<serve_options> options_;
};

}  // namespace vrix_host::serve
