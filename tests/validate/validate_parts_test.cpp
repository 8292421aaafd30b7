// The validator's parts: the export tables it reads, the allocation gate, the rules it finds
// in the host's breaches, the findings of a check, results as JSON and replay commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "model/ledger.h"
#include "validate/allocation_gate.h"
#include "validate/breach_rule.h"
#include "validate/checks.h"
#include "validate/library_exports.h"
#include "validate/pe_image.h"
#include "validate/script_session.h"
#include "validate/validation_runner.h"

namespace vrix_host::validate {
namespace {

// Exercises the validator's building blocks inside the test process, without starting the
// validator program. Some tests read real built libraries, some feed in bytes made up here:
// small_dll assembles a PE image in memory that is parsed both whole and cut short. The allocation
// gate keeps its state outside any object, so its fixture clears it around each test. The
// remaining tests compare exact texts, such as breach wordings, finding messages and replay
// commands, so a change of wording in the validator has to be matched here.
std::string probe(const std::string& fault) { return std::string(PROBE_SCRIPT_DIR) + "/libprobe_script_" + fault + ".so"; }

bool exports_entry(const std::vector<std::string>& names) {
    return std::find(names.begin(), names.end(), "load_vrix_client_script") != names.end();
}

TEST(library_exports, the_export_tables_of_the_built_libraries) {
    // The whole list is compared, so one further exported symbol in this library fails the test.
    EXPECT_EQ(library_exports(J8_XY_LIBRARY), std::vector<std::string>{"load_vrix_client_script"});
    const std::vector<std::string> probe_names = library_exports(probe("none"));
    EXPECT_TRUE(exports_entry(probe_names));
    EXPECT_GT(probe_names.size(), 1u) << "the probe is built without a version script: its inline functions show";
    EXPECT_FALSE(exports_entry(library_exports(std::string(PROBE_SCRIPT_DIR) + "/libno_export_script.so")));
}

TEST(library_exports, files_that_are_no_library_or_are_cut_short_are_errors_not_crashes) {
    std::ifstream in(J8_XY_LIBRARY, std::ios::binary);
    const std::string library((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Makes sure that the 16 and 1024 byte prefixes below really are cuts of a longer file.
    ASSERT_GT(library.size(), 4096u);
    // The two library prefixes stop inside a valid ELF file. The last case is 64 bytes long with
    // zeros at 0x3c, so the signature is looked for at offset 0, where "MZ" stands instead of
    // "PE".
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {"", "neither an ELF nor a PE file"},
        {"// a layout file\n{}", "neither an ELF nor a PE file"},
        {library.substr(0, 16), "the file ends too early"},
        {library.substr(0, 1024), "the file ends too early"},
        {std::string("MZ") + std::string(58, '\0') + "\x40\0\0\0PE\0\0", "the file ends too early"},
        {std::string("MZ") + std::string(62, '\0'), "not a PE file"},
    };
    for (const auto& c : cases) {
        // Only exports_error is caught: an exception of another type leaves the loop and fails the
        // test. Reaching ADD_FAILURE means that the bytes were accepted.
        try {
            exports_in(c.bytes, "x.so");
            ADD_FAILURE() << "no error for a file of " << c.bytes.size() << " bytes";
        } catch (const exports_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.why), std::string::npos) << error.what();
            // rfind with position 0 can match only at the start, so this demands that the message
            // begin with the file's name.
            EXPECT_EQ(std::string(error.what()).rfind("x.so: ", 0), 0u) << error.what();
        }
    }
    EXPECT_THROW(library_exports("/does/not/exist.so"), exports_error);
}

// A small DLL as a linker lays it out, PE32 or PE32+: one section of initialised data with an
// export table (a named export, a forwarded one, one by ordinal only), the imports of
// KERNEL32.dll (by name and by ordinal) and a signature text.
std::string small_dll(bool wide) {
    // The section is loaded at 0x1000 but stored at 0x200, right behind the headers. With its
    // 0x400 bytes the file is 0x600 bytes long.
    constexpr uint32_t section_rva = 0x1000;
    constexpr uint32_t section_file = 0x200;
    std::string bytes(section_file + 0x400, '\0');
    // Writes the low `width` bytes of the value, lowest first, at a file offset: put(0x3c, 0x40,
    // 4) stores 40 00 00 00. Addresses within the section have to go through at() first.
    auto put = [&](uint32_t offset, uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // Overwrites as many bytes as it inserts, so the file keeps its length and nothing behind the
    // text moves. The zero that ends each text is left over from the initial fill.
    auto text = [&](uint32_t offset, const std::string& t) { bytes.replace(offset, t.size(), t); };
    // The section's data at `rva`.
    auto at = [&](uint32_t rva) { return section_file + rva - section_rva; };

    text(0, "MZ");
    // The four bytes at 0x3c say where the PE signature starts. The file header follows its four
    // bytes, hence 0x44 below.
    put(0x3c, 0x40, 4);
    // The length is passed because a string made from the literal alone would end at its first
    // zero.
    text(0x40, std::string("PE\0\0", 4));
    const uint32_t file_header = 0x44;
    put(file_header, wide ? 0x8664 : 0x14c, 2);
    put(file_header + 2, 1, 2);  // one section
    // The fixed part of the optional header plus 16 directories of 8 bytes: 112 + 128 = 240 for
    // PE32+, 96 + 128 = 224 for PE32.
    const uint32_t optional_size = wide ? 240 : 224;
    put(file_header + 16, optional_size, 2);
    put(file_header + 18, 0x2002, 2);  // a DLL, executable
    const uint32_t optional = file_header + 20;
    put(optional, wide ? 0x20b : 0x10b, 2);
    const uint32_t directories = optional + (wide ? 112 : 96);
    // The number of directories stands in the four bytes just before the first one, at 108 or 92.
    put(optional + (wide ? 108 : 92), 16, 4);
    put(directories, 0x1000, 4);      // exports
    // The export directory spans 0x1000 up to 0x1130. The text at 0x1110 falls inside and makes
    // its export a forwarder; the addresses 0x2000 and 0x2010 fall outside and count as code or
    // data.
    put(directories + 4, 0x130, 4);
    put(directories + 8, 0x1200, 4);  // imports
    // Room for two import descriptors of 20 bytes: the one filled in below and the all-zero one
    // that ends the list.
    put(directories + 12, 40, 4);
    // The section header comes right after the optional header, at 0x138 for PE32 and 0x148 for
    // PE32+. Its 40 bytes end before the section's data at 0x200.
    const uint32_t section = optional + optional_size;
    text(section, ".rdata");
    put(section + 8, 0x400, 4);
    put(section + 12, section_rva, 4);
    put(section + 16, 0x400, 4);
    put(section + 20, section_file, 4);
    put(section + 36, 0x40000040, 4);  // initialised data, readable

    const uint32_t exports = at(0x1000);
    put(exports + 12, 0x1100, 4);  // the DLL's name
    put(exports + 16, 1, 4);       // ordinal base
    // Three addresses but two names, which leaves the third export reachable by its ordinal alone.
    put(exports + 20, 3, 4);
    put(exports + 24, 2, 4);
    // The next three fields point to the table of addresses, the table of names and the table that
    // pairs each name with an address.
    put(exports + 28, 0x1040, 4);
    put(exports + 32, 0x1060, 4);
    put(exports + 36, 0x1070, 4);
    put(at(0x1040), 0x2000, 4);
    put(at(0x1044), 0x1110, 4);  // inside the export directory: a forwarder
    put(at(0x1048), 0x2010, 4);
    put(at(0x1060), 0x10c0, 4);
    put(at(0x1064), 0x10e0, 4);
    // These are indexes into the address table, counted from 0; the ordinal is the base plus the
    // index. "forwarded_one" has index 1 and so ordinal 2, and index 2, which no name uses, is
    // ordinal 3.
    put(at(0x1070), 0, 2);
    put(at(0x1072), 1, 2);
    text(at(0x10c0), "load_vrix_client_script");
    text(at(0x10e0), "forwarded_one");
    text(at(0x1100), "probe.dll");
    text(at(0x1110), "OTHER.Thing");

    const unsigned width = wide ? 8 : 4;
    put(at(0x1200), 0x1280, 4);       // the lookup table
    put(at(0x1200) + 12, 0x1300, 4);  // the DLL's name
    put(at(0x1200) + 16, 0x12c0, 4);  // the thunks the loader fills
    // An import by name points to a two-byte hint with the name behind it, which is why the text
    // is written at 0x1322 and not at 0x1320.
    put(at(0x1280), 0x1320, width);
    // The top bit of an entry marks an import by ordinal: bit 31 in PE32, bit 63 in PE32+. The low
    // bits hold the ordinal 7, which the reader shows as "#7". The zero entry after it ends the
    // list.
    put(at(0x1280) + width, (uint64_t{1} << (8 * width - 1)) | 7, width);
    text(at(0x1300), "KERNEL32.dll");
    text(at(0x1322), "OutputDebugStringA");
    text(at(0x1380), "VRIX_SIG,name=probe,author=me");
    return bytes;
}

TEST(pe_image, reads_the_export_and_import_tables_of_32_and_64_bit_images) {
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "PE32+" : "PE32");
        const pe_image image(small_dll(wide), "probe.dll");
        ASSERT_TRUE(image.ok()) << image.error();
        EXPECT_EQ(image.machine(), wide ? 0x8664 : 0x14c);
        EXPECT_EQ(image.wide(), wide);
        EXPECT_TRUE(image.is_dll());
        EXPECT_EQ(image.exported_name(), "probe.dll");
        // Must stop the test on failure, as the loop below indexes three exports.
        ASSERT_EQ(image.exports().size(), 3u);
        // In the order of the address table; the export without a name is listed with an empty
        // one.
        const struct {
            const char* name;
            uint32_t ordinal;
            bool forwarded;
        } exported[] = {{"load_vrix_client_script", 1, false}, {"forwarded_one", 2, true}, {"", 3, false}};
        for (std::size_t i = 0; i < std::size(exported); ++i) {
            EXPECT_EQ(image.exports()[i].name, exported[i].name);
            EXPECT_EQ(image.exports()[i].ordinal, exported[i].ordinal);
            EXPECT_EQ(image.exports()[i].forwarded, exported[i].forwarded);
        }
        ASSERT_EQ(image.imports().size(), 1u);
        // Asked for in other letter case than the file has, since DLL names are matched without
        // regard to case.
        const pe_import* kernel = image.import_of("kernel32.DLL");
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernel->names, (std::vector<std::string>{"OutputDebugStringA", "#7"}));
        const std::optional<pe_image::found_text> signature = image.find_text("VRIX_SIG,");
        ASSERT_TRUE(signature);
        EXPECT_EQ(signature->section, ".rdata");
        // The search is for the prefix, but the text returned runs on to the zero byte that ends
        // it.
        EXPECT_EQ(signature->text, "VRIX_SIG,name=probe,author=me");
        // The validator sees the named exports.
        EXPECT_EQ(exports_in(small_dll(wide), "probe.dll"),
                  (std::vector<std::string>{"load_vrix_client_script", "forwarded_one"}));
    }
}

TEST(pe_image, a_file_cut_short_anywhere_is_an_error_naming_the_file) {
    const std::string dll = small_dll(false);
    // Each size stops inside another part of the PE32 layout: the file header spans 0x44 to 0x58,
    // the optional header runs to 0x138, the section header to 0x160 and the section's data from
    // 0x200 to 0x600. So 0x150 cuts the section table, and 0x300 as well as 0x5ff cut .rdata.
    // Moving anything in small_dll moves these limits.
    const struct {
        std::size_t size;
        const char* error;
    } cases[] = {
        {1, "cut.dll: not a Windows executable (no MZ header)"},
        {0x30, "cut.dll: the file ends too early (the DOS header)"},
        {0x42, "cut.dll: not a PE file (no \"PE\" signature at 0x40)"},
        {0x46, "cut.dll: the file ends too early (the file header)"},
        {0x60, "cut.dll: the file ends too early (the optional header)"},
        {0x150, "cut.dll: the file ends too early (the section table)"},
        {0x300, "cut.dll: the file ends too early (section .rdata)"},
        {dll.size() - 1, "cut.dll: the file ends too early (section .rdata)"},
    };
    // The constructor does not throw on bad bytes; the problem is read from error().
    for (const auto& c : cases) EXPECT_EQ(pe_image(dll.substr(0, c.size), "cut.dll").error(), c.error) << c.size;
    EXPECT_FALSE(pe_image(std::filesystem::path("/does/not/exist.dll")).ok());
}

TEST(library_exports, mangled_names_are_shown_readably) {
    EXPECT_EQ(readable_symbol("_ZNSt7__cxx119to_stringEi"), "std::__cxx11::to_string(int)");
    // A name that is not mangled comes back unchanged.
    EXPECT_EQ(readable_symbol("load_vrix_client_script"), "load_vrix_client_script");
}

// The breaches as the host's own ledger words them, and the rule each breaks.
TEST(breach_rule, each_of_the_ledger_s_breaches_is_known_by_its_rule) {
    // Its address stands for a pointer that the ledger did not hand out.
    int foreign = 0;
    const struct {
        // A plain function pointer, so the lambdas cannot capture; the foreign address reaches
        // them as a parameter instead.
        void (*breach)(ledger&, int*);
        breach_rule rule;
    } cases[] = {
        {[](ledger& l, int* f) { l.hand_back(f, "during control event 1/Take press"); }, breach_rule::foreign_hand_back},
        {[](ledger& l, int*) {
             void* reply = l.fresh_reply("S1", "RN 7 0 1", "during load");
             l.hand_back(reply, "during unload, after 'AS'");
             l.hand_back(reply, "during unload, after 'AS'");
         },
         breach_rule::second_hand_back},
        {[](ledger& l, int*) { l.hand_back(l.kept_reply("OK", "PI '1' 'p.vrix_ui'"), "during load"); },
         breach_rule::kept_hand_back},
        {[](ledger& l, int*) {
             l.fresh_reply("S1", "RN 7 0 1", "during load");
             l.script_unloaded();
         },
         breach_rule::held_at_unload},
        {[](ledger& l, int*) { l.command_after_close("CD '1' 'Take'", "during unload"); }, breach_rule::command_after_close},
    };
    for (const auto& c : cases) {
        // A new ledger for each case, so that a breach cannot come from the case before.
        ledger l;
        c.breach(l, &foreign);
        ASSERT_FALSE(l.breaches().empty());
        // The rule is recognised from the text alone, so rewording a breach in the ledger without
        // adapting rule_of shows up here.
        EXPECT_EQ(rule_of(l.breaches().back()), c.rule) << l.breaches().back();
    }
    // These two breaches are given as literal texts, as no ledger call in this test produces them.
    EXPECT_EQ(rule_of("the script did not send 'AS' when it was destroyed"), breach_rule::no_close);
    EXPECT_EQ(rule_of("an exception left the script's callback (boom) (during control event 1/boom press)"),
              breach_rule::exception);
    EXPECT_EQ(rule_of("something new"), breach_rule::other);
}

// The gate as the session's observer drives it: the script's own allocations counted and
// failed, the host's never.
class allocation_gate_test : public ::testing::Test {
protected:
    // Counts left from earlier use are dropped, since the tests compare absolute numbers.
    void SetUp() override {
        if (!allocation_gate::in_force()) GTEST_SKIP() << "the gate is not in force here";
        allocation_gate::forget();
    }
    // Runs after a failed test too, so an armed gate cannot make allocations fail in the tests
    // that follow.
    void TearDown() override {
        allocation_gate::disarm();
        allocation_gate::forget();
    }
};

TEST_F(allocation_gate_test, the_numbered_allocation_of_the_script_fails_and_the_host_s_never_do) {
    // The second allocation that counts is to fail.
    allocation_gate::arm(2);
    int* outside = new int(0);  // the script has no control: not counted
    allocation_gate::script_begins();
    int* first = new int(1);
    allocation_gate::host_begins();
    int* host_side = new int(2);  // inside a call of the host: not counted, never failed
    allocation_gate::host_ends();
    // Second to count, after `first`: the ones made outside the script and inside the host's call
    // did not move the number.
    EXPECT_THROW((void)new int(3), std::bad_alloc);
    // Only the allocation with the armed number fails; the next one succeeds again.
    int* third = new int(4);
    // Control is taken back before the checks, so nothing they allocate is counted.
    allocation_gate::script_ends();
    // The failed attempt counts as well: first, the one that threw, third. It left no block, so
    // two are live.
    EXPECT_EQ(allocation_gate::allocations(), 3);
    EXPECT_EQ(allocation_gate::live_blocks(), 2u);
    delete first;
    EXPECT_EQ(allocation_gate::live_blocks(), 1u);
    delete third;
    delete host_side;
    delete outside;
    // Still 0 after freeing host_side and outside, so blocks that were not counted do not lower
    // the number either.
    EXPECT_EQ(allocation_gate::live_blocks(), 0u);
}

TEST_F(allocation_gate_test, entry_only_counts_the_entry_function_alone) {
    // With the second argument true, only allocations made between script_begins(true) and
    // script_ends() count.
    allocation_gate::arm(1, true);
    allocation_gate::script_begins(false);
    int* in_a_notification = new int(0);
    allocation_gate::script_ends();
    allocation_gate::script_begins(true);
    EXPECT_THROW((void)new int(1), std::bad_alloc);
    allocation_gate::script_ends();
    delete in_a_notification;
    // The one counted is the attempt that failed; the notification's allocation came earlier but
    // did not use up the number.
    EXPECT_EQ(allocation_gate::allocations(), 1);
}

TEST_F(allocation_gate_test, many_blocks_freed_in_any_order_leave_none_live) {
    std::vector<char*> blocks;
    blocks.reserve(20000);  // the vector's own block is no block of the script's
    allocation_gate::arm();
    allocation_gate::script_begins();
    // Sizes run from 1 to 7 bytes, and all 20000 blocks are live together.
    for (int i = 0; i < 20000; ++i) blocks.push_back(new char[1 + i % 7]);
    allocation_gate::script_ends();
    // Disarming ends the counting of new blocks but keeps the known ones, whose deletion is still
    // followed below.
    allocation_gate::disarm();
    EXPECT_EQ(allocation_gate::live_blocks(), blocks.size());
    // Every other one, then the rest backwards: removals in the middle of probe runs.
    for (std::size_t i = 0; i < blocks.size(); i += 2) delete[] blocks[i];
    EXPECT_EQ(allocation_gate::live_blocks(), blocks.size() / 2);
    // The test in the condition comes before the decrement, so the body sees 19999 down to 0 and
    // the unsigned index does not wrap in the body.
    for (std::size_t i = blocks.size(); i-- > 0;) {
        if (i % 2 == 1) delete[] blocks[i];
    }
    EXPECT_EQ(allocation_gate::live_blocks(), 0u);
    EXPECT_FALSE(allocation_gate::overflowed());
}

// A check reads the breaches and warnings as they come; past the ones the host keeps word for
// word, they are still there to see, counted.
TEST(script_session, breaches_and_warnings_past_those_the_host_keeps_are_still_told) {
    validation_settings settings;
    settings.library = probe("double_release");
    settings.layout_dir = VALIDATE_DATA_DIR;
    settings.facility = load_facility(PROBE_FACILITY);
    script_session s(settings, nullptr, "test");
    ASSERT_TRUE(s.load()) << s.load_problem();
    EXPECT_TRUE(s.new_breaches().empty());
    EXPECT_TRUE(s.new_warnings().empty());
    // Each read hands the reply back twice; each unknown verb is a warning.
    auto read_twice = [&] { s.host().send(control_event{"1", "send", "cmd=RN 7 0 1"}); };
    auto unknown_verb = [&] { s.host().send(control_event{"1", "send", "cmd=ZZ 1"}); };
    // One short of the limit: 999 breaches when 1000 are kept, all of them to be told word for
    // word.
    for (std::size_t i = 0; i + 1 < ledger::keptBreaches; ++i) read_twice();
    EXPECT_EQ(s.new_breaches().size(), ledger::keptBreaches - 1);
    for (int i = 0; i < 3; ++i) read_twice();
    const std::vector<std::string> past = s.new_breaches();
    // Of the three new breaches the 1000th is still kept as text; the other two are told as one
    // line with their count.
    ASSERT_EQ(past.size(), 2u);
    EXPECT_NE(past[0].find("a second time"), std::string::npos) << past[0];
    EXPECT_EQ(past[1], "2 breach(es) more, past the first 1000 that the host keeps word for word");
    read_twice();
    // The count covers what came since the last call, so it says 1 and not 3. Calling again
    // without a new breach gives nothing.
    EXPECT_EQ(s.new_breaches(), std::vector<std::string>{"1 breach(es) more, past the first 1000 that the host keeps word for word"});
    EXPECT_TRUE(s.new_breaches().empty());

    for (std::size_t i = 0; i < emulated_host::keptWarnings + 5; ++i) unknown_verb();
    const std::vector<std::string> warnings = s.new_warnings();
    // 1005 warnings give 1000 texts and one line for the 5 beyond them. The literal 1000 in the
    // expected lines ties this test to the present limits.
    ASSERT_EQ(warnings.size(), emulated_host::keptWarnings + 1);
    EXPECT_EQ(warnings.back(), "5 warning(s) more, past the first 1000 that the host keeps word for word");
}

TEST(findings, the_first_failure_is_the_message_and_failures_outrank_warnings) {
    findings found;
    found.note("a note");
    found.warn("slow");
    found.fail("first");
    found.fail("second");
    const check_result result = found.result("fine");
    EXPECT_EQ(result.status, check_status::failed);
    EXPECT_EQ(result.message, "first");
    // The first failure has become the message and is not repeated; the others stay in the order
    // they were recorded, whatever their kind.
    EXPECT_EQ(result.details, (std::vector<std::string>{"a note", "slow", "second"}));

    findings many;
    // Runs maxDetails + 1 times: the first failure is the message and the rest fill the details,
    // so full() turns true only after the last round.
    for (int i = 0; i <= static_cast<int>(maxDetails); ++i) {
        EXPECT_FALSE(many.full()) << "after " << i << " failure(s)";
        many.fail("failure " + std::to_string(i));
    }
    EXPECT_TRUE(many.full());
    for (int i = static_cast<int>(maxDetails) + 1; i < 30; ++i) many.fail("failure " + std::to_string(i));
    const check_result cut = many.result("");
    ASSERT_EQ(cut.details.size(), maxDetails + 1);
    // Of 30 failures one is the message and 20 are details, which leaves 9. The text therefore
    // depends on maxDetails being 20.
    EXPECT_EQ(cut.details.back(), "and 9 more");

    findings none;
    EXPECT_EQ(none.result("fine").status, check_status::passed);
    EXPECT_EQ(none.result("fine").message, "fine");
}

TEST(check_result, a_result_comes_back_from_its_json_as_it_was) {
    check_result result;
    result.status = check_status::timed_out;
    result.message = "the script hung";
    result.details = {"a", "b"};
    result.seed = 42;
    result.replay = "vrix_host validate x.so --include '^a$'";
    result.duration_ms = 12;
    const check_result back = result_from_json(to_json(result));
    EXPECT_EQ(back.status, result.status);
    EXPECT_EQ(back.message, result.message);
    EXPECT_EQ(back.details, result.details);
    EXPECT_EQ(back.seed, result.seed);
    EXPECT_EQ(back.replay, result.replay);
    EXPECT_EQ(back.duration_ms, result.duration_ms);
    // Each status is turned into its name and back; a new status has to be added to this list by
    // hand.
    for (check_status s : {check_status::passed, check_status::failed, check_status::crashed, check_status::timed_out,
                           check_status::skipped, check_status::warning}) {
        EXPECT_EQ(status_named(status_name(s)), s);
    }
}

TEST(replay_command, names_the_check_and_every_setting_that_is_not_the_default) {
    validation_settings settings;
    settings.program = "build/native/bin/vrix_host";
    // The space makes quoting necessary; the program's path above has nothing to quote and appears
    // bare.
    settings.library = "/tmp/my panel.so";
    EXPECT_EQ(replay_command(settings, *find_check("exports")),
              "build/native/bin/vrix_host validate '/tmp/my panel.so' --include '^exports$'");
    // An apostrophe cannot stand inside single quotes, so the quoting is closed, an escaped one
    // added and the quoting opened again.
    settings.layout_dir = "/panels/it's";
    // The directory and the facility each come with a flag that says they were given by the user.
    settings.layout_dir_given = true;
    settings.facility_file = "f.json";
    settings.facility_given = true;
    settings.seed = 7;
    settings.events = 50;
    settings.call_timeout = std::chrono::seconds(3);
    // The whole command is compared, so the order of the options matters as much as their values.
    EXPECT_EQ(replay_command(settings, *find_check("random-operator-stream")),
              "build/native/bin/vrix_host validate '/tmp/my panel.so' --layout-dir '/panels/it'\\''s' --facility f.json "
              "--timeout-s 3 --seed 7 --events 50 --include '^random-operator-stream$'");
}

TEST(checks, names_are_unique_kebab_case_and_each_says_what_it_tries) {
    std::vector<std::string> names;
    for (const check_definition& check : all_checks()) {
        const std::string name = check.name;
        EXPECT_FALSE(name.empty());
        // Lower-case letters, digits and hyphens have no special meaning in the '^name$' pattern
        // of a replay command, so a name can be put there as it is.
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }))
            << name;
        EXPECT_FALSE(std::string(check.summary).empty()) << name;
        // Compares addresses: find_check has to return the very entry of the table, not a copy.
        EXPECT_EQ(find_check(name), &check);
        names.push_back(name);
    }
    // adjacent_find sees only neighbours, so equal names have to be brought together first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace vrix_host::validate
