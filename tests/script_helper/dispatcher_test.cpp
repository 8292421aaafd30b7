// The dispatcher as a host drives it: one handler per notification, the records the views
// read, host query answers, the alarm relay's share of control events, and no exception
// leaving `callback`.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dottedCommandRecord.h"
#include "host_records.h"
#include "recording_host.h"
#include "test_panel.h"

namespace vrix_test {
namespace {

using calls = std::vector<std::string>;

// The callback has a single data pointer, so timer ids and event 7 values travel as the pointer's
// own bits. The result is a number in disguise and must not be dereferenced.
void* integerData(intptr_t value) { return reinterpret_cast<void*>(value); }

class Dispatcher : public ::testing::Test {
protected:
    // Runs after every test, so each one also fails when the host has noted a problem. The
    // commands still held are taken out first.
    void TearDown() override {
        panelCommands = host.takeCommands();
        EXPECT_EQ(host.problems(true), std::vector<std::string>{});
    }

    // The host is declared before the panel because the panel is given its address: members are
    // built in this order and destroyed in reverse, so the host outlives the panel.
    recording_host host;
    test_panel panel{&host, ""};
    std::vector<std::string> panelCommands;
};

TEST_F(Dispatcher, ReasonsOutsideOneToSevenCallNoHandler) {
    // CB_COMMAND is listed with the unknown reasons because here it too must return null and reach
    // no handler. The two extremes catch a range check that overflows.
    const int32_t reasons[] = {CB_COMMAND, 8, 9, 100, -1, -5, INT32_MIN, INT32_MAX};
    char text[] = "index=3";
    for (int32_t reason : reasons) {
        SCOPED_TRACE(reason);
        EXPECT_EQ(panel.callback(text, reason), nullptr);
        EXPECT_EQ(panel.callback(nullptr, reason), nullptr);
    }
    // Checked once after the loop: eight reasons, each sent with a text and with null, make
    // sixteen calls that must all leave the list empty.
    EXPECT_EQ(panel.calls, calls{});
    EXPECT_EQ(host.takeCommands(), std::vector<std::string>{});
}

TEST_F(Dispatcher, RouterReportReachesRouterReportWithTheHostsRecord) {
    sendRouterReport(panel, 3, 12, 7, "VTR 1");
    sendRouterReport(panel, -1, 0, INT32_MIN, "");
    EXPECT_EQ(panel.calls, (calls{"routerReport(3, 12, 7, VTR 1)", "routerReport(-1, 0, -2147483648, )"}));

    routerReportRecord record{};
    record.device = 4;
    EXPECT_EQ(panel.callback(&record, CB_ROUTER_REPORT), nullptr);  // the handler's 1 is not used
    // The same address, not merely equal fields: the view wraps the host's record and no copy is
    // made.
    EXPECT_EQ(panel.lastRecord, &record);
}

TEST_F(Dispatcher, ControlEventReachesControlEventWithItsTexts) {
    sendControlEvent(panel, "1", "Sources", "index=3");
    sendControlEvent(panel, "1", "Take", "press");
    sendControlEvent(panel, "2", "Take", "a.b.c=v.w=x");
    sendControlEvent(panel, "1", "Take", nullptr);
    // The first equals sign ends the dotted part, so "a.b.c=v.w=x" gives the command "a" and the
    // value "v.w=x", with later dots and equals signs kept. A null command text reads as two empty
    // texts.
    EXPECT_EQ(panel.calls, (calls{"controlEvent(1, Sources, index, 3)",
                                  "controlEvent(1, Take, press, )",
                                  "controlEvent(2, Take, a, v.w=x)",
                                  "controlEvent(1, Take, , )"}));

    dottedCommandRecord command("index=1");
    controlEventRecord record{};
    record.panel = "1";
    record.control = "Destinations";
    record.command = &command;
    EXPECT_EQ(panel.callback(&record, CB_CONTROL_EVENT), nullptr);
    EXPECT_EQ(panel.lastRecord, &record);
}

// The test never sets `alarmRelay`, so it also pins down that the relay is off by default.
TEST_F(Dispatcher, WithTheRelayOffTheAlarmControlsReachControlEvent) {
    sendControlEvent(panel, "1", "AckAll", "press");
    sendControlEvent(panel, "1", "ActionAll", "alarm=2");
    EXPECT_EQ(panel.calls, (calls{"controlEvent(1, AckAll, press, )",
                                  "controlEvent(1, ActionAll, alarm, 2)"}));
    EXPECT_EQ(host.takeCommands(), std::vector<std::string>{});
}

TEST_F(Dispatcher, WithTheRelayOnTheAlarmControlsGoToTheRelayInstead) {
    panel.alarmRelay = true;
    // The relay first asks for the names beginning with this prefix. The answer, "alm_1", then
    // appears as the control in each command it sends, so the expected lists below depend on it.
    host.answer("XI '1' 'alm_'", "alm_1");
    const struct {
        const char* panelId;
        const char* control;
        const char* command;
        calls handled;                    // what reached controlEvent
        std::vector<std::string> sent;  // what the relay sent
    } cases[] = {
        {"1", "ActionAll", "alarm=2", {}, {"XI '1' 'alm_'", "TP 'alarm=2' '1' 'alm_1'", "TP 'value=2' '1' 'alm_1'"}},
        {"7", "ActionAll", "alarm=2", {}, {"XI '1' 'alm_'", "TP 'alarm=2' '1' 'alm_1'", "TP 'value=2' '1' 'alm_1'"}},
        {"1", "ActionAll", "press", {"controlEvent(1, ActionAll, press, )"}, {}},
        {"1", "ActionAll", "alarms=2", {"controlEvent(1, ActionAll, alarms, 2)"}, {}},
        {"1", "AckAll", "press", {}, {"XI '1' 'alm_'", "TP 'alarm=4' '1' 'alm_1'", "TG '1' 'alm_1' 'value'"}},
        {"1", "AckAll", "alarm=ack", {}, {"XI '1' 'alm_'", "TP 'alarm=4' '1' 'alm_1'", "TG '1' 'alm_1' 'value'"}},
        {"1", "ackall", "press", {"controlEvent(1, ackall, press, )"}, {}},
        {"1", "Take", "alarm=2", {"controlEvent(1, Take, alarm, 2)"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.command);
        // Handler calls pile up across cases, so the list is emptied before each one; the host's
        // commands are emptied by `takeCommands` below.
        panel.calls.clear();
        sendControlEvent(panel, c.panelId, c.control, c.command);
        EXPECT_EQ(panel.calls, c.handled);
        EXPECT_EQ(host.takeCommands(), c.sent);
    }
}

TEST_F(Dispatcher, HostQueryAnswersInAFreshBufferOrNull) {
    // An empty answer must come back as a null pointer rather than an empty buffer, whether or not
    // the query was null. The 300-character answer shows that a long text is returned whole.
    const struct {
        const char* query;
        std::string answer;
        std::string seen;
    } cases[] = {
        {"status.a.b=x", "abc", "hostQuery(status, x)"},
        {"status", "", "hostQuery(status, )"},
        {"", "ok", "hostQuery(, )"},
        {nullptr, "", "hostQuery(, )"},
        {nullptr, "abc", "hostQuery(, )"},
        {"a=b=c", std::string(300, 'q'), "hostQuery(a, b=c)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query == nullptr ? "null query" : c.query);
        panel.calls.clear();
        panel.answer = c.answer;
        const query_answer got = sendHostQuery(panel, c.query);  // hands the buffer back
        EXPECT_EQ(panel.calls, calls{c.seen});
        EXPECT_EQ(got.null, c.answer.empty());
        EXPECT_EQ(got.text, c.answer);
    }
}

TEST_F(Dispatcher, HostQueryRecordIsTheScriptsOwnCopy) {
    char query[] = "cmd.p=v";
    panel.answer = "x";
    void* answer = panel.callback(query, CB_HOST_QUERY);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(query, "cmd.p=v");  // the host's text is not cut
    // Only the addresses are compared. The handler has already returned, so the record behind
    // `lastRecord` must not be read here.
    EXPECT_NE(panel.lastRecord, static_cast<const void*>(query));
    EXPECT_STREQ(static_cast<const char*>(answer), "x");
    // The answer buffer stays valid until the host returns it with CB_RELEASE, so its text is
    // checked before this call and not touched after it.
    EXPECT_EQ(panel.callback(answer, CB_RELEASE), nullptr);
}

TEST_F(Dispatcher, TimerEventGetsTheIdCarriedInThePointer) {
    sendTimer(panel, 1);
    // Id 0 arrives as a null pointer and must still reach the handler, so the dispatcher cannot
    // drop null data for every reason alike.
    sendTimer(panel, 0);
    sendTimer(panel, -1);
    sendTimer(panel, INT32_MAX);
    sendTimer(panel, INT32_MIN);
    EXPECT_EQ(panel.calls, (calls{"timerEvent(1)", "timerEvent(0)", "timerEvent(-1)",
                                  "timerEvent(2147483647)", "timerEvent(-2147483648)"}));
}

TEST_F(Dispatcher, ReleaseOfNullDoesNothing) {
    // An empty answer gives the host a null pointer, so a host that hands back whatever it got
    // ends up here.
    EXPECT_EQ(panel.callback(nullptr, CB_RELEASE), nullptr);
    EXPECT_EQ(panel.calls, calls{});
}

TEST_F(Dispatcher, Event6AndEvent7ReachTheirHandlers) {
    int something = 0;
    EXPECT_EQ(panel.callback(&something, CB_EVENT6), nullptr);
    EXPECT_EQ(panel.lastRecord, &something);
    // Unlike router reports and control events, a null event 6 is passed on, and the view then
    // holds a null record.
    EXPECT_EQ(panel.callback(nullptr, CB_EVENT6), nullptr);
    EXPECT_EQ(panel.callback(integerData(5), CB_EVENT7), nullptr);
    EXPECT_EQ(panel.callback(integerData(-3), CB_EVENT7), nullptr);
    // Expected pointers go through `pointerText` as well, because the way "%p" prints an address,
    // null included, differs between C libraries.
    EXPECT_EQ(panel.calls, (calls{"event6(" + pointerText(&something) + ")",
                                  "event6(" + pointerText(nullptr) + ")", "event7(5)",
                                  "event7(-3)"}));
    EXPECT_EQ(host.takeCommands(), std::vector<std::string>{});  // the defaults do nothing
}

// These two reasons carry records whose fields the handlers read, so null ends the notification
// before a view is used.
TEST_F(Dispatcher, NullRecordsReachNoHandler) {
    EXPECT_EQ(panel.callback(nullptr, CB_ROUTER_REPORT), nullptr);
    EXPECT_EQ(panel.callback(nullptr, CB_CONTROL_EVENT), nullptr);
    EXPECT_EQ(panel.calls, calls{});
}

TEST_F(Dispatcher, ControlEventWithoutCommandRecordReadsAsEmptyCommand) {
    controlEventRecord record{};
    record.panel = "1";
    record.control = "Take";
    // Only the inner pointer is null here. The handler must still run, with command and value both
    // empty.
    record.command = nullptr;
    EXPECT_EQ(panel.callback(&record, CB_CONTROL_EVENT), nullptr);
    EXPECT_EQ(panel.calls, calls{"controlEvent(1, Take, , )"});
    EXPECT_EQ(record.command, nullptr);  // the host's record is not written
}

TEST_F(Dispatcher, AnExceptionFromAHandlerEndsTheNotificationWithNull) {
    const struct {
        const char* handler;
        int32_t reason;
    } cases[] = {
        {"routerReport", CB_ROUTER_REPORT}, {"controlEvent", CB_CONTROL_EVENT},
        {"hostQuery", CB_HOST_QUERY},       {"timerEvent", CB_TIMER},
        {"event6", CB_EVENT6},              {"event7", CB_EVENT7},
    };
    dottedCommandRecord command("index=3");
    controlEventRecord event{};
    event.panel = "1";
    event.control = "Sources";
    event.command = &command;
    routerReportRecord report{};
    char query[] = "status.a.b=some longer query text than fits in a short string";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handler);
        panel.calls.clear();
        panel.throwFrom = c.handler;
        panel.answer = "never returned";
        // Each reason needs data of its own kind. Timer and event 7 read the 1 as a number, and
        // the event 6 handler only prints it as an address, so the fake pointer is never followed.
        void* data = c.reason == CB_ROUTER_REPORT   ? static_cast<void*>(&report)
                     : c.reason == CB_CONTROL_EVENT ? static_cast<void*>(&event)
                     : c.reason == CB_HOST_QUERY    ? static_cast<void*>(query)
                                                    : integerData(1);
        // Starts as something other than null, so the check below proves that `callback` returned
        // null and did not merely leave the variable alone.
        void* result = reinterpret_cast<void*>(1);
        EXPECT_NO_THROW(result = panel.callback(data, c.reason));
        EXPECT_EQ(result, nullptr);
        // The panel records a call before it throws, so a count of one shows that the handler was
        // reached and not tried again.
        EXPECT_EQ(panel.calls.size(), 1u) << "the handler ran once";
    }
    // The script goes on answering afterwards.
    panel.throwFrom.clear();
    // Both settings left by the loop are replaced: `throwFrom` would make the handler throw again,
    // and `answer` still holds the loop's text.
    panel.answer = "abc";
    EXPECT_EQ(sendHostQuery(panel, "q").text, "abc");
}

}  // namespace
}  // namespace vrix_test
