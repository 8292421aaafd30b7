// A long run keeps its memory flat: ten times as many timer ticks (up to ten million) take
// no more memory than a tenth of them, each run measured in a child process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <sstream>
#include <string>

#include "host_test_support.h"
#include "scenario/scenario_parser.h"
#include "scenario/scenario_runner.h"
#include "supervisor/crash_safe_buffer.h"
#include "supervisor/supervised_child.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRIX_TEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VRIX_TEST_ADDRESS_SANITIZER 1
#endif

namespace vrix_host::scenario {
namespace {

// Plays `ticks` ticks of a 1 ms timer of the probe script in a quiet run (its output to
// /dev/null) and returns the child's peak memory in KiB.
long peak_memory_of_ticks(int64_t ticks) {
    const scenario_file s = parse_scenario("event send \"cmd=ET 1 1\"\nwait " + std::to_string(ticks) +
                                               "\nexpect text Tick \"tick 1\"\nexpect timer 1 running\n",
                                           "long.scenario", PROBE_DATA_DIR);
    run_settings settings;
    settings.library = vrix_host::testing::probe_script("none");
    settings.facility = vrix_host::testing::probe_data("probe_facility.json");
    settings.layout_dir = PROBE_DATA_DIR;
    settings.quiet = true;
    const supervisor::child_outcome outcome = supervisor::start([&](supervisor::status_board& board) {
                                                  const int null = open("/dev/null", O_WRONLY);
                                                  supervisor::crash_safe_buffer buffer(null);
                                                  std::ostream out(&buffer);
                                                  std::ostringstream err;
                                                  run_settings in_child = settings;
                                                  in_child.board = &board;
                                                  const int status = run_scenario(s, in_child, out, err);
                                                  out.flush();
                                                  close(null);
                                                  return status;
                                              }).wait();
    EXPECT_TRUE(outcome.normal());
    EXPECT_EQ(outcome.exit_status, exit_passed);
    EXPECT_EQ(outcome.board.counts.notifications, static_cast<uint64_t>(ticks) + 1);
    return outcome.peak_memory_kib;
}

TEST(long_run, memory_stays_flat_over_ten_million_ticks) {
#if defined(VRIX_TEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer holds freed memory in quarantine: peak memory says nothing here";
#endif
    const long tenth = peak_memory_of_ticks(1000000);
    const long all = peak_memory_of_ticks(10000000);
    EXPECT_LT(all - tenth, 8 * 1024) << "KiB more for ten times the ticks (" << tenth << " KiB, then " << all << ")";
    EXPECT_LT(all, 100 * 1024) << "KiB in all";
}

}  // namespace
}  // namespace vrix_host::scenario
