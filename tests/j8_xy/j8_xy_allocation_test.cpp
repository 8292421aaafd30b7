// Heap allocations of the J8 X-Y panel's own. Loading it when memory runs out part way: the
// entry function must hand the host null, never an exception, and leave nothing behind,
// whichever allocation of the panel's start-up fails and whatever it throws. Handling a
// notification once it runs: no command the panel sends needs a heap block of the script's,
// also when the router names are 80 characters long.
//
// The global allocation functions of this program are replaced; the panel library and the
// string library, loaded into the same process, bind to them. Only allocations made on the
// script's side are counted and made to fail: the host's own bookkeeping, inside its callback,
// always succeeds, so that a failure is the script's to deal with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "dottedCommandRecord.h"
#include "host_records.h"
#include "recording_host.h"
#include "script_library.h"

namespace {

// A fixed table, so that keeping count never allocates itself.
constexpr std::size_t tableSize = 8192;
void* scriptBlocks[tableSize];
std::size_t scriptBlockCount = 0;
bool tableFull = false;

bool counting = false;     // allocations are counted (and may fail) only while set
int hostDepth = 0;         // inside the host's callback: never counted, never failed
long allocationCount = 0;  // script-side allocations since counting was last set
long failAt = 0;           // the allocation number that fails; 0: none
bool throwOther = false;   // the failing allocation throws something other than bad_alloc

// Thrown by a failing allocation when `throwOther` is set: nothing the panel knows of.
struct foreign_failure {
    int code;
};

void* allocate(std::size_t size) {
    const bool script = counting && hostDepth == 0;
    if (script) {
        ++allocationCount;
        if (allocationCount == failAt) {
            if (throwOther) throw foreign_failure{7};
            throw std::bad_alloc();
        }
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) throw std::bad_alloc();
    if (script) {
        if (scriptBlockCount < tableSize) {
            scriptBlocks[scriptBlockCount++] = block;
        } else {
            tableFull = true;
        }
    }
    return block;
}

void deallocate(void* block) {
    if (block == nullptr) return;
    for (std::size_t i = 0; i < scriptBlockCount; ++i) {
        if (scriptBlocks[i] == block) {
            scriptBlocks[i] = scriptBlocks[--scriptBlockCount];
            break;
        }
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { deallocate(block); }
void operator delete[](void* block) noexcept { deallocate(block); }
void operator delete(void* block, std::size_t) noexcept { deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { deallocate(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { deallocate(block); }

namespace {

// Passes every call on to the recording host, marking the time spent inside it.
class guarded_host final : public vrix_client_callback {
public:
    explicit guarded_host(vrix_test::recording_host& inner) : inner_(inner) {}
    void* callback(void* data, int32_t reason) override {
        ++hostDepth;
        void* result = inner_.callback(data, reason);
        --hostDepth;
        return result;
    }

private:
    vrix_test::recording_host& inner_;
};

void answerDevices(vrix_test::recording_host& host) {
    host.answer("SD 'J8 SDI Router'", "12 0");
    host.answer("SD 'J8 Audio Router'", "13 0");
    host.answer("SD 'J8 Package Names'", "14 0");
    host.answer("SD 'J8 Package XPTS'", "15 0");
    host.answerPrefix("PI ", "1");
    host.answerPrefix("PS ", "1");
}

const vrix_test::script_library& panelLibrary() {
    static const vrix_test::script_library library(J8_XY_LIBRARY);
    return library;
}

// A path long enough that the texts built from it need blocks of their own.
const std::string longPath = "/panels/" + std::string(200, 'p');

// Creates a panel on a host that answers the four devices, with allocation `n` of the script
// failing (0: none), and destroys it again. Returns whether the entry function returned a
// panel; `thrown` tells whether anything came out of it instead.
bool loadWithFailure(vrix_test::recording_host& host, long n, bool& thrown) {
    guarded_host guard(host);
    allocationCount = 0;
    failAt = n;
    counting = true;
    vrix_client_callback* panel = nullptr;
    thrown = false;
    try {
        panel = panelLibrary().create(&guard, longPath.c_str());
    } catch (...) {
        thrown = true;
    }
    counting = false;
    failAt = 0;
    if (panel == nullptr) return false;
    // The panel holds on to the guard: destroy it while the guard still lives.
    delete panel;
    return true;
}

TEST(J8Load, FailingAllocationGivesNullAndLeavesNothingBehind) {
    ASSERT_TRUE(panelLibrary().loaded()) << panelLibrary().error();

    // A first load lets both libraries make whatever they make only once; the second one
    // counts the allocations of a whole start-up.
    long made = 0;
    for (int load = 0; load < 2; ++load) {
        vrix_test::recording_host host;
        answerDevices(host);
        bool thrown = false;
        EXPECT_TRUE(loadWithFailure(host, 0, thrown));
        EXPECT_FALSE(thrown);
        made = allocationCount;
        for (const std::string& problem : host.problems(true)) ADD_FAILURE() << problem;
        scriptBlockCount = 0;
    }
    ASSERT_GT(made, 0) << "no allocation of the panel was seen: the replacement is not bound";

    for (const bool other : {false, true}) {
        throwOther = other;
        for (long n = 1; n <= made; ++n) {
            SCOPED_TRACE(std::string(other ? "a foreign exception" : "bad_alloc") +
                         " from allocation " + std::to_string(n) + " of " +
                         std::to_string(made));
            vrix_test::recording_host host;
            answerDevices(host);
            bool thrown = false;
            const bool madePanel = loadWithFailure(host, n, thrown);
            EXPECT_FALSE(thrown) << "an exception left load_vrix_client_script";
            EXPECT_FALSE(madePanel) << "a panel was made although its start-up failed";
            // Every reply the script took from the host went back to it.
            for (const std::string& problem : host.problems(true)) ADD_FAILURE() << problem;
            EXPECT_EQ(scriptBlockCount, 0u) << "the failed load left blocks behind";
            ASSERT_FALSE(tableFull);
            scriptBlockCount = 0;
        }
    }
    throwOther = false;
}

// A notification as the host passes it, built before the counting starts, so that only what
// the panel allocates while handling it is counted.
class notification {
public:
    // A control event of panel "1".
    static notification event(const char* control, const char* command) {
        notification n(CB_CONTROL_EVENT);
        n.command_.reset(new dottedCommandRecord(command));
        n.event_.panel = "1";
        n.event_.control = control;
        n.event_.command = n.command_.get();
        return n;
    }
    // A router report with its text inline.
    static notification report(int32_t device, int32_t index, int32_t value, const std::string& text) {
        notification n(CB_ROUTER_REPORT);
        n.block_.resize(offsetof(routerReportRecord, text) + text.size() + 1);
        routerReportRecord head{};
        head.device = device;
        head.index = index;
        head.value = value;
        std::memcpy(n.block_.data(), &head, offsetof(routerReportRecord, text));
        std::memcpy(n.block_.data() + offsetof(routerReportRecord, text), text.c_str(), text.size() + 1);
        return n;
    }
    static notification tick(int32_t id) {
        notification n(CB_TIMER);
        n.timer_ = id;
        return n;
    }

    void* data() {
        if (reason_ == CB_CONTROL_EVENT) return &event_;
        if (reason_ == CB_ROUTER_REPORT) return block_.data();
        return reinterpret_cast<void*>(static_cast<intptr_t>(timer_));
    }
    int32_t reason() const { return reason_; }

private:
    explicit notification(int32_t reason) : reason_(reason) {}

    int32_t reason_;
    std::shared_ptr<dottedCommandRecord> command_;
    controlEventRecord event_{};
    std::vector<unsigned char> block_;
    int32_t timer_ = 0;
};

TEST(J8Notifications, SendCommandsWithoutAHeapBlockOfTheScripts) {
    ASSERT_TRUE(panelLibrary().loaded()) << panelLibrary().error();
    // Names of 80 characters on every router source and destination; the package entries as
    // the small facility of the other tests has them.
    const std::string videoName = "Video " + std::string(74, 'v');
    const std::string audioName = "Audio " + std::string(74, 'a');
    const std::string reportText = "Report " + std::string(73, 'r');
    vrix_test::recording_host host;
    answerDevices(host);
    host.answer("RN 15 0 1", "5,7");
    host.answer("RN 15 0 2", "-,8");
    host.answer("RN 15 1 1", "20,21");
    host.answerPrefix("RN 12 ", videoName);
    host.answerPrefix("RN 13 ", audioName);
    guarded_host guard(host);
    vrix_client_callback* panel = panelLibrary().create(&guard, "/panels");
    ASSERT_NE(panel, nullptr);

    const struct {
        const char* what;
        notification sent;
        std::size_t commands;  // what the panel sends for it, so that none is skipped
    } steps[] = {
        {"source selection", notification::event("Sources", "index=1"), 7},
        {"destination selection, arming Take", notification::event("Destinations", "index=1"), 15},
        {"flash tick", notification::tick(1), 1},
        {"report for the chosen destination", notification::report(12, 20, 5, reportText), 1},
        {"report for the chosen audio destination", notification::report(13, 21, 7, reportText), 1},
        {"another destination, re-arming Take", notification::event("Destinations", "index=1"), 17},
        {"take", notification::event("Take", "press"), 11},
        {"undo", notification::event("Undo", "press"), 3},
        {"level toggle", notification::event("videolevel", "press"), 1},
        {"another source", notification::event("Sources", "index=2"), 11},
        {"destination deselection", notification::event("Destinations", "index=-1"), 15},
        {"clear", notification::event("Clear", "press"), 3},
        {"tick of another timer", notification::tick(2), 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        notification sent = step.sent;
        host.takeCommands();
        allocationCount = 0;
        counting = true;
        panel->callback(sent.data(), sent.reason());
        counting = false;
        EXPECT_EQ(allocationCount, 0);
        EXPECT_EQ(host.takeCommands().size(), step.commands);
    }
    // The long names reached the host whole.
    const std::vector<std::string>& all = host.commands();
    EXPECT_NE(std::find(all.begin(), all.end(), "TP 'text=" + videoName + "' '1' 'NewVidTally'"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "TP 'text=" + reportText + "' '1' 'AudTally'"), all.end());
    delete panel;
    for (const std::string& problem : host.problems(true)) ADD_FAILURE() << problem;
    scriptBlockCount = 0;
}

}  // namespace
