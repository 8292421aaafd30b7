// Hostile notifications: what no sound host sends, or sends rarely, within the forms of the
// interface (records keep their layout and their pointers; reasons and numbers, texts and ids
// are anything). The script must stay up, let nothing out and keep the ledger clean.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "host_records.h"
#include "model/message_text.h"
#include "validate/checks.h"
#include "validate/operator_actions.h"

namespace vrix_host::validate {

namespace {

constexpr int32_t int_min = INT32_MIN;
constexpr int32_t int_max = INT32_MAX;

// Loads the script, runs `drive`, which calls after() after each notification, and unloads.
// Breaches fail; commands the host cannot use make a warning.
template <class Drive>
check_result hostile(check_context& c, const std::string& passed, Drive drive) {
    script_session s = make_session(c);
    if (!s.load()) return no_script(s);
    findings found;
    // What the start-up did is the loading and ledger checks' to report.
    s.new_breaches();
    // Both results are dropped on purpose. Left in the session, they would come out at the first
    // after() and be blamed on the first notification the check sends.
    s.new_warnings();
    // Counts the warnings themselves, not the details kept: past maxDetails the notes are only
    // counted, while this number still goes up.
    std::size_t warnings = 0;
    // Captures by reference. The bodies take it by value, but each copy still works on this
    // session, these findings and this counter.
    auto after = [&] {
        take_breaches(s, found, breach_rule::other);
        warnings += take_warnings(s, found);
    };
    drive(s, found, after);
    s.step("unload");
    s.unload();
    // Taken once more after the unload, so that a breach or warning that only the unload brings
    // about is reported too, under the step "unload". The two closing rules stay out, since the
    // rule asked for is other.
    after();
    // The warnings are already in the details as notes; this adds the headline and the status.
    // Three warnings and no failure give the status warning with "3 command(s) ..." as message and
    // the three notes below it. After a failure the headline is taken, so the notes are left to
    // speak for themselves.
    if (warnings > 0 && !found.failed()) {
        found.warn(std::to_string(warnings) + " command(s) the script sent in answer were of no use to the host (see below)");
    }
    return found.result(passed);
}

std::string number_text(int32_t n) { return std::to_string(n); }

// Texts that test a reader: empty, only quotes, placeholders, control characters, bytes above
// 127, and a long one.
std::vector<std::string> odd_texts() {
    // There are eight texts here, and router_reports() deals them out in turn. The bytes 0xFF and
    // 0xFE occur nowhere in valid UTF-8, and 0x80 cannot start a character, so that text fails in
    // a reader that decodes without checking.
    return {"", "'", "''", "it's \"quoted\"", "%1 %2", "\t\r\n", "\xff\xfe\x80", std::string(65536, 'x')};
}

// Looks at two things for each call, besides breaches and warnings: the returned pointer, which
// must be null for all rows, and the number of commands sent, which must not change for the rows
// marked as ignored.
check_result reason_codes(check_context& c) {
    return hostile(c, "reasons outside 1 to 7 and CB_RELEASE of null were answered with null and changed nothing; "
                      "CB_EVENT6 and CB_EVENT7 were taken",
                   [](script_session& s, findings& f, auto after) {
                       // Static, because hostile() unloads the script after this body has
                       // returned: a script that kept the pointer would otherwise hold the address
                       // of a dead local array during its unload.
                       static char text[] = "a text of the host's";
                       // CB_RELEASE of null stands with the unknown reasons: nothing may be sent
                       // for it. For CB_EVENT6 and CB_EVENT7 commands are allowed, so those rows
                       // are held to the null answer alone. Some CB_EVENT7 rows carry a number, 1,
                       // -1 or int_max, in the pointer itself; the cast through intptr_t widens it
                       // to the size of a pointer with its sign, and a script that reads memory
                       // there is likely to crash.
                       const struct {
                           int32_t reason;
                           void* data;
                           bool ignored;  // nothing may be sent
                       } calls[] = {
                           {0, nullptr, true},        {0, text, true},          {8, nullptr, true},
                           {8, text, true},           {9, nullptr, true},       {100, text, true},
                           {-1, nullptr, true},       {-1, text, true},         {int_min, nullptr, true},
                           {int_max, text, true},     {CB_RELEASE, nullptr, true},
                           {CB_EVENT6, nullptr, false}, {CB_EVENT6, text, false},
                           {CB_EVENT7, nullptr, false},
                           {CB_EVENT7, reinterpret_cast<void*>(static_cast<intptr_t>(1)), false},
                           {CB_EVENT7, reinterpret_cast<void*>(static_cast<intptr_t>(-1)), false},
                           {CB_EVENT7, reinterpret_cast<void*>(static_cast<intptr_t>(int_max)), false},
                       };
                       for (const auto& call : calls) {
                           const std::string what = "reason " + number_text(call.reason) + " with data " +
                                                    (call.data == nullptr ? std::string("null") : "a text of the host");
                           s.step(what);
                           // Read right before the call, so that the difference below counts this
                           // call's commands and not those of the rows before it.
                           const uint64_t before = s.commands_sent();
                           void* result = s.host().call_raw(call.reason, call.data);
                           if (result != nullptr) {
                               f.fail("the script answered " + what + " with " + address_text(result) +
                                      "; the interface wants null there");
                           }
                           if (call.ignored && s.commands_sent() != before) {
                               f.fail("the script sent " + std::to_string(s.commands_sent() - before) +
                                      " command(s) for " + what + ", which it must ignore");
                           }
                           // Reached after a failure too, so one bad call does not hide the rows
                           // after it, and this call's breaches are named with its own step.
                           after();
                       }
                   });
}

// Kept reachable, so that a script that keeps the buffer (and does not free it) leaves no
// leak behind in the check's process.
char* offered_buffer = nullptr;

check_result release_unknown(check_context& c) {
    return hostile(c, "the script took CB_RELEASE of a buffer it never gave, and went on working",
                   [](script_session& s, findings&, auto after) {
                       // Made the way an answer buffer is, so that a script that frees every
                       // pointer handed back, as the interface lets it, frees it without harm.
                       const char text[] = "not an answer of the script";
                       // The size includes the closing NUL, 28 bytes for 27 characters, so a
                       // script that reads the buffer as text finds its end. The host does not
                       // delete it afterwards, because the script may have freed it already and a
                       // second delete would damage the heap.
                       offered_buffer = new char[sizeof text];
                       std::copy(text, text + sizeof text, offered_buffer);
                       s.step("CB_RELEASE of a buffer the script never gave");
                       s.host().call_raw(CB_RELEASE, offered_buffer);
                       after();
                       // The call may return normally and still leave damage behind, in the
                       // script's own records or on the heap. The ordinary queries make the script
                       // work on, so that such damage has a chance to show, each under its own
                       // step.
                       for (const std::string& q : ordinary_queries()) {
                           s.step("then the host query '" + q + "'");
                           s.host().query(q);
                           after();
                       }
                   });
}

// Builds two sets of events: real control ids on panels that are not shown, and unknown ids on
// panels that are. With one panel shown, none of the eight listed panels among the shown ones and
// ten controls in all, that is 8 * 10 * 6 = 480 events of the first kind and, if none of the seven
// listed ids exists, 7 * 6 = 42 of the second.
check_result foreign_control_events(check_context& c) {
    return hostile(c, "control events of panels that are not shown and of controls that do not exist changed nothing the "
                      "host could see",
                   [](script_session& s, findings&, auto after) {
                       // Ids are gathered from hidden panels as well as shown ones, so a script
                       // that looks at the control's id and ignores the panel will find a match
                       // and act on it.
                       std::vector<std::string> shown, ids;
                       for (const panel_state& p : s.host().panels().panels()) {
                           if (p.shown) shown.push_back(p.id);
                           for (const control_state& control : p.controls) ids.push_back(control.id());
                       }
                       // What lists, buttons, toggles, menus and alarms take.
                       const std::vector<std::string> commands = {"press",    "toggle",    "index=1",
                                                                  "index=-1", "alarm=ack", "value=1"};
                       std::vector<control_event> events;
                       // The last three differ from "1" by a blank or a leading zero. They catch a
                       // script that trims the panel or turns it into a number before it compares.
                       for (const std::string panel : {"0", "2", "99", "", "-1", "1 ", " 1", "01"}) {
                           // A listed panel that is really shown is left out, since an event for
                           // it would be an ordinary one that the script may answer. The ids below
                           // are filtered in the same way.
                           if (std::find(shown.begin(), shown.end(), panel) != shown.end()) continue;
                           for (const std::string& id : ids) {
                               for (const std::string& command : commands) events.push_back({panel, id, command});
                           }
                       }
                       for (const std::string& panel : shown) {
                           for (const std::string id : {"NoSuchControl", "", " ", "Take'", "alm_", "ActionAll", "AckAll"}) {
                               if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
                               for (const std::string& command : commands) events.push_back({panel, id, command});
                           }
                       }
                       // The whole list exists before the first event is sent, so what the script
                       // does to its panels in answer cannot change which events follow.
                       for (const control_event& e : events) {
                           s.step("control event " + escaped(e.panel) + "/" + escaped(e.control) + " " + e.command);
                           s.host().send(e);
                           after();
                       }
                   });
}

check_result odd_control_values(check_context& c) {
    return hostile(c, "control events with empty, long, quoted and out-of-range values and commands no operator makes "
                      "left the script working",
                   [](script_session& s, findings&, auto after) {
                       // The numbers lie on and just past the 32-bit bounds: 2147483647 still fits
                       // an int32_t, 2147483648 is one too many, and the 65536 nines overflow any
                       // built-in integer. The 40 dots before "=v" part 41 empty names, which
                       // tests a reader that splits into a fixed number of parts.
                       std::vector<std::string> commands = {
                           "index=",          "index=0",          "index=-2",         "index=2147483647",
                           "index=-2147483648", "index=2147483648", "index=99999999999", "index=abc",
                           "index= 1",        "index=1.5",        "index=3'",         "press=1",
                           "",                "=",                "toggle=",          "a.b.c.d=e",
                           std::string(40, '.') + "=v",          "index=" + std::string(65536, '9'),
                           // What alarms and menus take, out of range or malformed.
                           "value=",          "value=-1",         "value=2147483648", "value=x",
                           "value=1.5",       "alarm=",           "alarm=9",          "alarm=" + std::string(4096, 'a'),
                       };
                       // The prefix makes each odd text the value of a text command. With these
                       // eight the list has 34 commands, so a layout with ten shown controls gets
                       // 340 events.
                       for (const std::string& text : odd_texts()) commands.push_back("text=" + text);
                       // Holds copies of the ids, so the loop below does not depend on the host's
                       // panel list, which the script may change while it answers.
                       std::vector<std::pair<std::string, std::string>> targets;
                       for (const panel_state& p : s.host().panels().panels()) {
                           if (!p.shown) continue;
                           for (const control_state& control : p.controls) targets.emplace_back(p.id, control.id());
                       }
                       // Each control gets each command whatever its kind, so a button is sent
                       // texts and a list alarm values. A script that picks its handler by control
                       // has to cope with a command meant for another kind.
                       for (const auto& [panel, id] : targets) {
                           for (const std::string& command : commands) {
                               s.step("control event " + escaped(panel) + "/" + escaped(id) + " " + in_quotes(command, 40));
                               s.host().send(control_event{panel, id, command});
                               after();
                           }
                       }
                   });
}

check_result router_reports(check_context& c) {
    return hostile(c, "router reports of unregistered destinations and devices, with numbers at the 32-bit bounds and odd "
                      "texts, left the script working",
                   [](script_session& s, findings&, auto after) {
                       // Starts with five fixed numbers and adds the facility's own devices, so
                       // that odd destinations and sources also arrive from devices the script may
                       // know. A number that is in both groups is merely sent twice.
                       std::vector<int32_t> devices = {0, -1, int_max, int_min, 99999};
                       for (const device& d : s.host().facility().devices()) devices.push_back(d.number);
                       const std::vector<int32_t> numbers = {1, 0, -1, int_max, int_min, 65, 1000};
                       const std::vector<std::string> texts = odd_texts();
                       std::size_t turn = 0;
                       for (int32_t device : devices) {
                           for (int32_t destination : numbers) {
                               for (int32_t source : {1, 0, -1, int_max, int_min}) {
                                   // The texts rotate across all reports instead of multiplying
                                   // them. A device gets 7 * 5 = 35 reports, so with eight texts
                                   // the second device starts at text 35 % 8 = 3 and meets other
                                   // pairings than the first. Five fixed devices and two of the
                                   // facility make 245 reports.
                                   const router_report report{device, destination, source, texts[turn++ % texts.size()]};
                                   s.step("router report of device " + number_text(device) + " destination " +
                                          number_text(destination) + " = source " + number_text(source) + " " +
                                          in_quotes(report.text, 40));
                                   s.host().send(report);
                                   after();
                               }
                           }
                       }
                   });
}

check_result timer_ticks(check_context& c) {
    return hostile(c, "ticks of timers the script never started, and of its own at odd times, left it working",
                   [](script_session& s, findings&, auto after) {
                       std::vector<int32_t> ids = {0, 1, 2, -1, 7, 1000, int_max, int_min};
                       // The running ids are read once, before the first tick, so a timer that the
                       // script starts in answer to a tick is not added. An own timer with one of
                       // the fixed ids, such as 1, is ticked twice.
                       for (int32_t id : s.host().timers().running_ids()) ids.push_back(id);
                       for (int32_t id : ids) {
                           s.step("a tick of timer " + number_text(id));
                           // The time is read anew for each tick and is the host's present time,
                           // not the moment at which the timer would be due.
                           s.host().send(timer_tick{id, s.host().now()});
                           after();
                       }
                   });
}

check_result host_queries(check_context& c) {
    return hostile(c, "host queries with null, empty, malformed, long and odd texts were answered and the answers "
                      "handed back",
                   [](script_session& s, findings&, auto after) {
                       s.step("host query with a null text");
                       // Sent apart from the list below, because a std::string cannot hold a null
                       // pointer.
                       s.host().query(nullptr);
                       after();
                       // These bend the form of a query: empty parts before, between and after the
                       // dots, a value where none belongs, and near misses of "return.all". The 33
                       // and 40 dots part 34 and 41 empty names.
                       std::vector<std::string> texts = {
                           ".", "=", "==", "a.", ".a", "a..b", std::string(33, '.'), std::string(40, '.') + "=v",
                           "return.all=", "return=all", "return.all.extra",
                       };
                       for (const std::string& text : odd_texts()) texts.push_back(text);
                       for (const std::string& text : texts) {
                           s.step("host query " + in_quotes(text, 40));
                           s.host().query(text);
                           after();
                       }
                   });
}

}  // namespace

// The order of these calls is the order in which the checks run, and the first string of each is
// the name find_check() compares. The field seeded keeps its default, false, since the bodies send
// fixed lists and draw nothing at random.
void add_hostile_checks(std::vector<check_definition>& checks) {
    checks.push_back({"reason-codes",
                      "reasons 0, 8 and beyond, negative ones, CB_RELEASE of null, CB_EVENT6 and CB_EVENT7: null back and "
                      "nothing done where the interface says so",
                      reason_codes});
    checks.push_back({"release-unknown-buffer", "CB_RELEASE of a buffer the script never gave: it survives and goes on",
                      release_unknown});
    checks.push_back({"foreign-control-events", "control events of other panels and of controls the layout does not have",
                      foreign_control_events});
    checks.push_back({"odd-control-values",
                      "control events with empty, long and quoted texts, numbers at and past the 32-bit bounds, commands no "
                      "operator makes",
                      odd_control_values});
    checks.push_back({"router-reports",
                      "router reports of unregistered destinations and unknown devices, numbers at the 32-bit bounds, odd texts",
                      router_reports});
    checks.push_back({"timer-ticks", "ticks of timer ids the script never started, and of its own at odd times", timer_ticks});
    checks.push_back({"host-queries", "host queries with a null, empty, malformed, very long or odd text", host_queries});
}

}  // namespace vrix_host::validate
