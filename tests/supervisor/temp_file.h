// A file in the temporary folder, open for writing, removed at the end of the test.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vrix_host::supervisor::testing {

// Makes a uniquely named file when constructed, and closes and unlinks it when destroyed. Callers
// write through fd(), while content() opens the path afresh and so sees what has reached the file
// by then. Copying is deleted because two owners would close the same descriptor twice.
class temp_file {
public:
    temp_file() {
        std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + std::string("/vrix_test_XXXXXX");
        // mkstemp writes the chosen name over the X's in place, so the path is taken after this
        // call.
        fd_ = mkstemp(pattern.data());
        path_ = pattern;
    }
    ~temp_file() {
        if (fd_ >= 0) close(fd_);
        unlink(path_.c_str());
    }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::string content() const {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace vrix_host::supervisor::testing
