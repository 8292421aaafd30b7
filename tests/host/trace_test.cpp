// The trace writers: the readable text, with quiet runs of router reports folded, and JSON
// Lines with every event.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "model/trace.h"

namespace vrix_host {
namespace {

// Feeds hand-made trace events to the sinks and compares what comes out. The helpers build the two
// commonest events, a router report and a command with or without a reply. The fanout test counts
// which kinds reach which sink; the others compare the exact text of the text writer or parse the
// JSON writer's lines back. The text writer's output for a report depends on the events after it,
// so the order of the record calls is part of those tests.
trace_event report(int32_t device, int32_t index) {
    trace_event e(trace_kind::notification, "router report device " + std::to_string(device) + " destination " +
                                                std::to_string(index));
    e.event = router_report{device, index, 1, "CAM 1"};
    return e;
}

trace_event command(const std::string& text, std::optional<std::string> reply = std::nullopt) {
    trace_event e(trace_kind::command, text);
    e.reply = std::move(reply);
    // Looks at e.reply because the parameter has already been moved from. The reply and its type
    // must agree: no reply goes with none.
    e.reply_type = e.reply ? reply_kind::fresh : reply_kind::none;
    return e;
}

// A sink that counts what it gets and changes what it wants when told.
class counting_sink : public trace_sink {
public:
    explicit counting_sink(trace_kinds kinds) : trace_sink(kinds) {}
    void record(const trace_event& e) override { ++got[static_cast<std::size_t>(e.kind)]; }
    void want(trace_kinds kinds) { set_kinds(kinds); }
    // Indexed by the kind's number, so refused has to be the highest kind that is ever recorded
    // here.
    std::size_t got[static_cast<std::size_t>(trace_kind::refused) + 1] = {};
};

TEST(trace, a_fanout_reads_again_what_its_sinks_want_when_refreshed) {
    const trace_kinds warnings = trace_kind_bit(trace_kind::warning);
    const trace_kinds commands = trace_kind_bit(trace_kind::command);
    counting_sink changing(warnings);
    counting_sink steady(trace_kind_bit(trace_kind::note));
    trace_fanout fanout;
    fanout.add(changing);
    fanout.add(steady);
    // Asks wants() before building an event, so a kind that no sink wants never reaches record().
    // The three rounds let through warning and note, then all three kinds, then warning and note
    // again.
    auto send_each = [&] {
        for (trace_kind kind : {trace_kind::command, trace_kind::warning, trace_kind::note}) {
            if (fanout.wants(kind)) fanout.record(trace_event{kind, "x"});
        }
    };
    auto got = [](const counting_sink& s, trace_kind kind) { return s.got[static_cast<std::size_t>(kind)]; };

    send_each();
    EXPECT_FALSE(fanout.wants(trace_kind::command));
    changing.want(warnings | commands);
    // The fanout is told to read the sinks' wishes again after each change; the expectations on
    // wants() rely on this call.
    fanout.refresh();
    EXPECT_TRUE(fanout.wants(trace_kind::command));
    send_each();
    changing.want(warnings);
    fanout.refresh();
    EXPECT_FALSE(fanout.wants(trace_kind::command));
    EXPECT_TRUE(fanout.wants(trace_kind::note));
    send_each();

    EXPECT_EQ(got(changing, trace_kind::command), 1u);
    EXPECT_EQ(got(changing, trace_kind::warning), 3u);
    EXPECT_EQ(got(changing, trace_kind::note), 0u);
    EXPECT_EQ(got(steady, trace_kind::note), 3u);
    // In the second round the command did go into the fanout, so this zero shows that it also
    // filters for each sink.
    EXPECT_EQ(got(steady, trace_kind::command), 0u);
}

TEST(trace, text_folds_runs_of_reports_that_made_the_script_send_nothing) {
    std::ostringstream out;
    {
        // The inner block destroys the writer before the text is read.
        text_trace_writer writer(out);
        for (int32_t d = 1; d <= 4; ++d) writer.record(report(11, d));
        for (int32_t d = 1; d <= 3; ++d) writer.record(report(12, d));
        // This report is directly followed by a command, so it gets a line of its own. Only the
        // three before it, destinations 1 to 3, are folded, and the folded line's claim that
        // nothing was sent stays true.
        writer.record(report(12, 4));
        writer.record(command("TP 'text=CAM 1' '1' 'VidTally'"));
        // A run of just two reports is written out line by line, not folded.
        writer.record(report(11, 9));
        writer.record(report(11, 10));
        writer.record(trace_event(trace_kind::note, "done"));
    }
    EXPECT_EQ(out.str(),
              "<< 4 router report(s) device 11 destinations 1 to 4; the script sent nothing\n"
              "<< 3 router report(s) device 12 destinations 1 to 3; the script sent nothing\n"
              "<< router report device 12 destination 4\n"
              "   > TP 'text=CAM 1' '1' 'VidTally'\n"
              "<< router report device 11 destination 9\n"
              "<< router report device 11 destination 10\n"
              "-- done\n");
}

TEST(trace, text_shows_every_report_when_asked) {
    std::ostringstream out;
    // With true as second argument nothing is folded. The text is read while the writer still
    // lives, so the lines must already be out by then.
    text_trace_writer writer(out, true);
    for (int32_t d = 1; d <= 3; ++d) writer.record(report(11, d));
    EXPECT_EQ(out.str(),
              "<< router report device 11 destination 1\n<< router report device 11 destination 2\n"
              "<< router report device 11 destination 3\n");
}

TEST(trace, text_lines_of_each_kind) {
    EXPECT_EQ(text_trace_writer::format(command("RN 11 0 3", "CAM 3")), "   > RN 11 0 3   => \"CAM 3\"");
    // The control character is shown as \x01 while the quote inside the command stays as it is.
    // Without a reply the arrow part is left out.
    EXPECT_EQ(text_trace_writer::format(command("TP 'text=a\"b\x01' '1' 'L'")), "   > TP 'text=a\"b\\x01' '1' 'L'");
    trace_event kept = command("PI '1' 'f'", "OK");
    kept.reply_type = reply_kind::kept;
    EXPECT_EQ(text_trace_writer::format(kept), "   > PI '1' 'f'   => \"OK\" (kept)");
    trace_event failed(trace_kind::expectation, "expect text VidTally \"CAM 1\"");
    failed.origin = "demo.scenario:12";
    failed.passed = false;
    failed.detail = "found \"\"";
    EXPECT_EQ(text_trace_writer::format(failed), "   FAIL demo.scenario:12: expect text VidTally \"CAM 1\": found \"\"");
    EXPECT_EQ(text_trace_writer::format(trace_event(trace_kind::breach, "x")), "!! BREACH: x");
    // Every line of a note that runs over lines carries the note's mark.
    EXPECT_EQ(text_trace_writer::format(trace_event(trace_kind::note, "first\nsecond\r\n")), "-- first\n-- second");
}

TEST(trace, json_lines_carry_every_event_with_its_fields) {
    std::ostringstream out;
    json_lines_trace_writer writer(out);
    writer.record(command("RN 11 0 3", "CAM 3"));
    writer.record(report(11, 2));
    writer.record(trace_event(trace_kind::hand_back, "reply to 'RN 11 0 3'"));
    // The byte 0xff is never valid in UTF-8, and the parser below throws on invalid UTF-8, so the
    // writer has to replace or escape it.
    writer.record(command("TP 'text=\xff' '1' 'L'"));
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> events;
    while (std::getline(lines, line)) events.push_back(nlohmann::json::parse(line));
    // Stops the test here if a line is absent, since the checks below index events 0 to 3.
    ASSERT_EQ(events.size(), 4u);
    // Sequence numbers start at 1, not 0.
    EXPECT_EQ(events[0]["seq"], 1);
    EXPECT_EQ(events[0]["type"], "command");
    EXPECT_EQ(events[0]["reply"], "CAM 3");
    EXPECT_EQ(events[0]["reply_kind"], "fresh");
    EXPECT_EQ(events[1]["notification"]["kind"], "router_report");
    EXPECT_EQ(events[1]["notification"]["index"], 2);
    EXPECT_EQ(events[1]["notification"]["text"], "CAM 1");
    EXPECT_EQ(events[2]["type"], "hand_back");
    EXPECT_TRUE(events[3]["reply"].is_null());  // and the invalid byte did not break the line
}

}  // namespace
}  // namespace vrix_host
