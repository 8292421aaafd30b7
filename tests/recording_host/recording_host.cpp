/*
 * Plays the host for a script under test, recording each command and tracking the buffers it gives
 * out. callback() finds a reply through the rules, and reply() enters each one it gives in given_,
 * where release() looks it up when the script hands it back. Misuse is collected as text in
 * problems_ instead of failing at once, so the caller decides when to report it. The free
 * functions at the end work the other way, building event records and passing them to the script.
 */
#include "recording_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dottedCommandRecord.h"
#include "host_records.h"

namespace vrix_test {
namespace {

std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Decides ownership for rules of kind by_verb. Replies to these verbs are allocated for the
// script, which must hand them back; replies to other verbs stay with the host and must not be
// handed back.
bool freshByVerb(const std::string& command) {
    const std::string verb = command.substr(0, 2);
    return verb == "RN" || verb == "SD" || verb == "XI" || verb == "TG";
}

}  // namespace

// Frees only the blocks that never came back, since release() has already freed the others.
recording_host::~recording_host() {
    for (const given_reply& g : given_) {
        if (g.fresh && g.releases == 0) std::free(const_cast<void*>(g.buffer));
    }
}

void* recording_host::callback(void* data, int32_t reason) {
    if (reason == CB_COMMAND) {
        if (data == nullptr) {
            problems_.push_back("the script sent a null command text");
            return nullptr;
        }
        std::string command(static_cast<const char*>(data));
        // Tested before the command is stored, so the first "AS" passes and a second one directly
        // after it is reported.
        if (!commands_.empty() && commands_.back() == "AS") {
            problems_.push_back("the script sent '" + command + "' after 'AS'");
        }
        commands_.push_back(command);
        return reply(command);
    }
    if (reason == CB_RELEASE) {
        release(data);
        return nullptr;
    }
    problems_.push_back("the script called the host with reason " + std::to_string(reason) +
                        (commands_.empty() ? std::string() : " after '" + commands_.back() + "'"));
    return nullptr;
}

void recording_host::answer(const std::string& command, const std::string& replyText,
                            reply_kind kind) {
    rules_.push_back({command, replyText, kind, false});
}

void recording_host::answerPrefix(const std::string& prefix, const std::string& replyText,
                                  reply_kind kind) {
    rules_.push_back({prefix, replyText, kind, true});
}

void recording_host::silence(const std::string& command) {
    rules_.push_back({command, std::nullopt, reply_kind::by_verb, false});
}

void recording_host::clearAnswers() { rules_.clear(); }

// Moves a mark forward and leaves commands_ whole, because callback() and release() still need the
// last command for the "AS" check and for their messages.
std::vector<std::string> recording_host::takeCommands() {
    std::vector<std::string> recent(commands_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                    commands_.end());
    taken_ = commands_.size();
    return recent;
}

std::size_t recording_host::repliesHeld() const {
    std::size_t held = 0;
    for (const given_reply& g : given_) held += (g.fresh && g.releases == 0) ? 1 : 0;
    return held;
}

std::size_t recording_host::repliesReleased() const {
    std::size_t released = 0;
    for (const given_reply& g : given_) released += (g.fresh && g.releases > 0) ? 1 : 0;
    return released;
}

// With atEnd, each fresh reply not yet handed back is added to the returned copy only. Asking in
// mid-run therefore leaves no lasting entry for a reply that is released later.
std::vector<std::string> recording_host::problems(bool atEnd) const {
    std::vector<std::string> all = problems_;
    if (atEnd) {
        for (const given_reply& g : given_) {
            if (g.fresh && g.releases == 0) {
                all.push_back("the reply " + pointerText(g.buffer) + " to '" + g.command +
                              "' was never handed back");
            }
        }
    }
    return all;
}

// An exact rule beats a prefix rule, and the newest exact rule wins, so a later answer or silence
// overrides an earlier one without removing it. A silenced command still finds its rule, one
// without a reply, and so does not fall through to a matching prefix.
const recording_host::rule* recording_host::findRule(const std::string& command) const {
    for (auto r = rules_.rbegin(); r != rules_.rend(); ++r) {
        if (!r->prefix && r->key == command) return &*r;
    }
    const rule* best = nullptr;
    for (auto r = rules_.rbegin(); r != rules_.rend(); ++r) {
        // The longest matching prefix wins. The comparison is strict and the scan runs from the
        // newest rule, so of two equally long prefixes the newer one is kept.
        if (r->prefix && command.compare(0, r->key.size(), r->key) == 0 &&
            (best == nullptr || r->key.size() > best->key.size())) {
            best = &*r;
        }
    }
    return best;
}

void* recording_host::reply(const std::string& command) {
    const rule* r = findRule(command);
    if (r == nullptr || !r->reply) return nullptr;
    const bool fresh = r->kind == reply_kind::fresh ||
                       (r->kind == reply_kind::by_verb && freshByVerb(command));
    if (fresh) {
        // Exactly length + 1 bytes, so that a read past the NUL shows under the sanitizers.
        char* block = static_cast<char*>(std::malloc(r->reply->size() + 1));
        std::memcpy(block, r->reply->c_str(), r->reply->size() + 1);
        given_.push_back({block, command, true, 0});
        return block;
    }
    // The script receives a pointer into this stored string, so keptTexts_ must keep its elements
    // in place as it grows.
    keptTexts_.push_back(*r->reply);
    const char* text = keptTexts_.back().c_str();
    given_.push_back({text, command, false, 0});
    return const_cast<char*>(text);
}

void recording_host::release(void* data) {
    if (data == nullptr) {
        ++nullReleases_;
        return;
    }
    const std::string after =
        commands_.empty() ? std::string("before any command") : "after '" + commands_.back() + "'";
    // The latest reply at this address is the one meant: a fresh block that went back is
    // freed, and malloc may give its address to a later reply.
    for (auto latest = given_.rbegin(); latest != given_.rend(); ++latest) {
        given_reply& g = *latest;
        if (g.buffer != data) continue;
        if (!g.fresh) {
            problems_.push_back("the script handed back " + pointerText(data) +
                                ", the reply to '" + g.command + "', which the host keeps (" +
                                after + ")");
            return;
        }
        // The block was freed at its first release, so a repeat is only recorded; freeing it again
        // would corrupt the heap.
        if (g.releases > 0) {
            problems_.push_back("the script handed back " + pointerText(data) +
                                " a second time, the reply to '" + g.command + "' (" + after +
                                ")");
            ++g.releases;
            return;
        }
        ++g.releases;
        std::free(data);
        return;
    }
    problems_.push_back("the script handed back " + pointerText(data) +
                        ", which the host never gave it (" + after + ")");
}

void sendControlEvent(vrix_client_callback& script, const char* panel, const char* control,
                      const char* command) {
    // The parsed command and the event live on this stack frame, so the script may use them only
    // during the callback.
    dottedCommandRecord parsed(command);
    controlEventRecord event{};
    event.panel = panel;
    event.control = control;
    event.command = &parsed;
    script.callback(&event, CB_CONTROL_EVENT);
}

void sendRouterReport(vrix_client_callback& script, int32_t device, int32_t index, int32_t value,
                      const char* text) {
    const std::size_t length = std::strlen(text);
    // The record is exactly as long as its text needs.
    std::vector<unsigned char> block(offsetof(routerReportRecord, text) + length + 1);
    routerReportRecord head{};
    head.device = device;
    head.index = index;
    head.value = value;
    std::memcpy(block.data(), &head, offsetof(routerReportRecord, text));
    std::memcpy(block.data() + offsetof(routerReportRecord, text), text, length + 1);
    script.callback(block.data(), CB_ROUTER_REPORT);
}

void sendTimer(vrix_client_callback& script, int32_t id) {
    // The pointer value itself carries the ID and does not point to anything, so the script must
    // convert it back and not dereference it.
    script.callback(reinterpret_cast<void*>(static_cast<intptr_t>(id)), CB_TIMER);
}

// Here the script owns the buffer, so the roles are reversed: the text is taken first, then the
// buffer goes back through CB_RELEASE. Afterwards answer.buffer serves only as an address and must
// not be read.
query_answer sendHostQuery(vrix_client_callback& script, const char* text) {
    query_answer answer;
    void* buffer = script.callback(const_cast<char*>(text), CB_HOST_QUERY);
    if (buffer != nullptr) {
        answer.null = false;
        answer.text = static_cast<const char*>(buffer);
        answer.buffer = buffer;
        script.callback(buffer, CB_RELEASE);
    }
    return answer;
}

}  // namespace vrix_test
