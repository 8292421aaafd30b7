// The debugger output stand-in: texts go to standard error unchanged unless a receiver takes
// them instead.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vrix_debug_output.h"

namespace {

// Points standard error at a temporary file while it lives and gives back every byte written
// there; a file, unlike a pipe, never blocks a long write.
class stderr_capture {
public:
    stderr_capture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(fileno(stderr));
        if (file_ != nullptr && saved_ >= 0) dup2(fileno(file_), fileno(stderr));
    }
    ~stderr_capture() {
        restore();
        if (file_ != nullptr) std::fclose(file_);
    }
    stderr_capture(const stderr_capture&) = delete;
    stderr_capture& operator=(const stderr_capture&) = delete;

    bool ready() const { return file_ != nullptr && saved_ >= 0; }

    // Restores standard error and returns what was written to it meanwhile.
    std::string text() {
        restore();
        std::string all;
        if (file_ == nullptr) return all;
        std::rewind(file_);
        char block[4096];
        std::size_t got;
        while ((got = std::fread(block, 1, sizeof block, file_)) > 0) all.append(block, got);
        return all;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, fileno(stderr));
        close(saved_);
        saved_ = -1;
    }

    std::FILE* file_ = nullptr;
    int saved_ = -1;
};

struct received {
    std::vector<std::string> texts;
    std::vector<void*> contexts;
};

void keep(const char* text, void* context) {
    auto* r = static_cast<received*>(context);
    r->texts.emplace_back(text);
    r->contexts.push_back(context);
}

class DebugOutput : public ::testing::Test {
protected:
    // Every test starts and ends on standard error.
    void SetUp() override { vrix_set_debug_output_receiver(nullptr, nullptr); }
    void TearDown() override { vrix_set_debug_output_receiver(nullptr, nullptr); }
};

TEST_F(DebugOutput, WritesToStandardErrorUnchanged) {
    const std::string longText(200000, 'x');  // longer than any pipe or stdio buffer
    stderr_capture capture;
    ASSERT_TRUE(capture.ready());
    OutputDebugStringA("no line end");
    OutputDebugStringA("");
    OutputDebugStringA("|two\nlines\r\n|");
    OutputDebugStringA("\"quoted\" %1 %s %n \xe9\xff");
    OutputDebugStringA(longText.c_str());
    OutputDebugStringA(nullptr);  // writes nothing
    EXPECT_EQ(capture.text(),
              "no line end|two\nlines\r\n|\"quoted\" %1 %s %n \xe9\xff" + longText);
}

TEST_F(DebugOutput, ReceiverTakesTheTextsInsteadOfStandardError) {
    received r;
    stderr_capture capture;
    ASSERT_TRUE(capture.ready());
    vrix_set_debug_output_receiver(&keep, &r);
    OutputDebugStringA("first");
    OutputDebugStringA("");
    OutputDebugStringA("line\n");
    OutputDebugStringA(nullptr);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(r.texts, (std::vector<std::string>{"first", "", "line\n"}));
    EXPECT_EQ(r.contexts, (std::vector<void*>{&r, &r, &r}));
}

TEST_F(DebugOutput, NullReceiverRestoresStandardError) {
    received r;
    stderr_capture capture;
    ASSERT_TRUE(capture.ready());
    vrix_set_debug_output_receiver(&keep, &r);
    OutputDebugStringA("to the receiver");
    vrix_set_debug_output_receiver(nullptr, &r);
    OutputDebugStringA("to standard error");
    EXPECT_EQ(capture.text(), "to standard error");
    EXPECT_EQ(r.texts, std::vector<std::string>{"to the receiver"});
}

TEST_F(DebugOutput, LaterReceiverReplacesTheEarlierOne) {
    received first;
    received second;
    vrix_set_debug_output_receiver(&keep, &first);
    OutputDebugStringA("a");
    vrix_set_debug_output_receiver(&keep, &second);
    OutputDebugStringA("b");
    EXPECT_EQ(first.texts, std::vector<std::string>{"a"});
    EXPECT_EQ(second.texts, std::vector<std::string>{"b"});
    EXPECT_EQ(second.contexts, std::vector<void*>{&second});
}

TEST_F(DebugOutput, ReceiverMayWriteAgain) {
    // A receiver that forwards to another receiver goes through the same call; nothing is held
    // while a receiver runs.
    struct relay {
        received inner;
        static void outer(const char* text, void* context) {
            auto* self = static_cast<relay*>(context);
            vrix_set_debug_output_receiver(&keep, &self->inner);
            OutputDebugStringA((std::string("forwarded ") + text).c_str());
            vrix_set_debug_output_receiver(&outer, self);
        }
    } chain;
    vrix_set_debug_output_receiver(&relay::outer, &chain);
    OutputDebugStringA("x");
    EXPECT_EQ(chain.inner.texts, std::vector<std::string>{"forwarded x"});
}

TEST_F(DebugOutput, ExportsTheCallsUnderTheirPlainNames) {
    // Script libraries find the call by the operating system's name, without decoration.
    void* library = dlopen("libvrix_debug_output.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, "OutputDebugStringA"), nullptr);
    EXPECT_NE(dlsym(library, "vrix_set_debug_output_receiver"), nullptr);
    dlclose(library);
}

}  // namespace
