/*
 * Builds phrases from a status board and joins them into the sentence on how a child ended.
 * describe_ending picks the main clause by the kind of ending, has describe_call name the
 * interrupted call, then adds the time, the origin and the last command. Texts from the board pass
 * through escaped or in_quotes on the way. The fields are read plainly, not through the live_
 * accessors, so the board must be one that is no longer being written.
 */
#include "supervisor/outcome_text.h"

#include "model/message_text.h"

namespace vrix_host::supervisor {

namespace {

// Marks a cut text inside its closing quote: 'abc' becomes 'abc...'. A text already ending in dots
// and a quote is left alone, so the dots are not doubled.
std::string quoted(std::string_view text, bool cut) {
    std::string out = in_quotes(text);
    // The size is tested first, as size() - 4 would wrap round for a shorter string.
    if (cut && (out.size() < 4 || out.compare(out.size() - 4, 4, "...'") != 0)) {
        out.insert(out.size() - 1, "...");
    }
    return out;
}

// Reads just the fields that board_writer sets for the kind at hand; the others may be left over
// from an earlier notification.
std::string notification_text(const status_board& b) {
    switch (b.kind) {
    case board_notification::control_event:
        return "the control event " + escaped(b.panel.kept()) + "/" + escaped(b.control.kept()) + " " +
               escaped(b.text.kept()) + (b.text.cut() ? "..." : "");
    case board_notification::router_report:
        return "the router report of device " + std::to_string(b.numbers[0]) + " destination " +
               std::to_string(b.numbers[1]) + " (source " + std::to_string(b.numbers[2]) + " " +
               quoted(b.text.kept(), b.text.cut()) + ")";
    case board_notification::timer_tick: return "the timer tick of timer " + std::to_string(b.numbers[0]);
    case board_notification::host_query: return "the host query " + quoted(b.text.kept(), b.text.cut());
    case board_notification::none: break;
    }
    return "a notification";
}

std::string place(const status_board& b) {
    std::string out = " at " + std::to_string(b.time_ms) + " ms";
    if (b.origin.length > 0) out += ", " + escaped(b.origin.kept());
    return out;
}

}  // namespace

std::string describe_call(const status_board& b) {
    // The activity is stored as a bare number; a value outside the enumeration falls through to
    // the empty text.
    switch (static_cast<board_activity>(b.activity)) {
    case board_activity::idle: return "";
    case board_activity::entry_function: return "load_vrix_client_script";
    case board_activity::notification: return notification_text(b);
    case board_activity::answer_hand_back: return "the hand-back of its answer to " + notification_text(b);
    case board_activity::destructor: return "the script's destructor";
    }
    return "";
}

std::string duration_text(std::chrono::milliseconds duration) {
    const long long ms = duration.count();
    if (ms < 1000) return std::to_string(ms) + " ms";
    std::string text = std::to_string(ms / 1000);
    if (ms % 1000 != 0) {
        // Adding 1000 keeps leading zeros: 2050 ms leaves 50, which becomes "1050", then "050",
        // then "05", giving "2.05 s". The remainder is not zero here, so the trimming stops at a
        // digit.
        std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
        while (fraction.back() == '0') fraction.pop_back();
        text += "." + fraction;
    }
    return text + " s";
}

std::string describe_ending(const child_outcome& outcome) {
    const status_board& b = outcome.board;
    // end() sets the board to idle, so any other activity means that a call had begun and not
    // returned.
    const bool in_script = static_cast<board_activity>(b.activity) != board_activity::idle;
    std::string text;
    switch (outcome.how) {
    // Returns at once, so a normal exit gets neither a place nor a last command.
    case child_outcome::ending::exited: return "the run ended with status " + std::to_string(outcome.exit_status);
    case child_outcome::ending::signalled:
        text = in_script ? "the script crashed (" + outcome.signal_name + ") during " + describe_call(b)
                         : "the host crashed (" + outcome.signal_name + ") outside the script's calls";
        break;
    case child_outcome::ending::timed_out:
        // The limit of the whole run can pass while no call is running, so this sentence names
        // none.
        if (outcome.whole_run) {
            text = "the run took longer than " + duration_text(outcome.limit) + " and was stopped";
        } else {
            text = "the script hung (no return within " + duration_text(outcome.limit) + ") during " +
                   describe_call(b);
        }
        break;
    }
    text += place(b);
    // begin() clears the last command, so inside a call the text belongs to that call; when idle
    // it may be left from the previous one and is not shown.
    if (in_script && b.last_command.length > 0) {
        text += "; the last command it sent: " + quoted(b.last_command.kept(), b.last_command.cut());
    }
    return text;
}

}  // namespace vrix_host::supervisor
