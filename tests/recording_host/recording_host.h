// A host for tests: it keeps every command text the script sends, byte for byte, answers from
// a table of replies (or gives none), and keeps a ledger of every reply it hands out.
//
// Ledger rules, checked as the script runs and by `problems()`:
//   - a "fresh" reply is a new malloc'd block of exactly length + 1 bytes that the script must
//     hand back once with CB_RELEASE; the host frees it then;
//   - a "kept" reply is a text the host keeps; the script must never hand it back;
//   - a hand-back of a pointer the host never gave, or a second hand-back, is a problem;
//   - a fresh reply still held when `problems(true)` is asked is a problem;
//   - hand-backs of null are counted, never a problem.
// By default replies to "RN", "SD", "XI" and "TG" are fresh (the script reads and hands them
// back) and replies to every other verb are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "vrix_client_callback.h"

namespace vrix_test {

enum class reply_kind { by_verb, fresh, kept };

class recording_host final : public vrix_client_callback {
public:
    recording_host() = default;
    // Frees fresh replies the script still holds (after they were reported by problems()).
    ~recording_host() override;
    recording_host(const recording_host&) = delete;
    recording_host& operator=(const recording_host&) = delete;

    // Called by the script: CB_COMMAND records the text and answers; CB_RELEASE checks the
    // hand-back against the ledger. Other reasons are recorded as problems.
    void* callback(void* data, int32_t reason) override;

    // Answers `command` (exact text) with `reply`. Later rules win over earlier ones.
    void answer(const std::string& command, const std::string& reply,
                reply_kind kind = reply_kind::by_verb);
    // Answers every command that starts with `prefix` (when no exact rule matches); the
    // longest matching prefix wins.
    void answerPrefix(const std::string& prefix, const std::string& reply,
                      reply_kind kind = reply_kind::by_verb);
    // Gives no reply (null) to `command`, overriding any rule.
    void silence(const std::string& command);
    // Drops every answer rule.
    void clearAnswers();

    // Every command text received, in order.
    const std::vector<std::string>& commands() const { return commands_; }
    // The commands received since the last call (or since the start), and forgets them.
    std::vector<std::string> takeCommands();

    std::size_t repliesGiven() const { return given_.size(); }  // fresh and kept
    std::size_t repliesHeld() const;                            // fresh, not yet handed back
    std::size_t repliesReleased() const;                        // fresh, handed back once
    std::size_t nullReleases() const { return nullReleases_; }

    // Every ledger problem so far, each naming the buffer and the command it came with. With
    // `atEnd`, also every fresh reply the script still holds.
    std::vector<std::string> problems(bool atEnd = false) const;

private:
    struct rule {
        std::string key;
        std::optional<std::string> reply;
        reply_kind kind;
        bool prefix;
    };
    struct given_reply {
        const void* buffer;
        std::string command;
        bool fresh;
        int releases;
    };

    const rule* findRule(const std::string& command) const;
    void* reply(const std::string& command);
    void release(void* data);

    std::vector<rule> rules_;
    std::vector<std::string> commands_;
    std::size_t taken_ = 0;
    std::deque<std::string> keptTexts_;
    std::vector<given_reply> given_;
    std::vector<std::string> problems_;
    std::size_t nullReleases_ = 0;
};

// Host-side records and calls, built as a host would build them.

// Sends a control event of `panel`/`control` whose command text is `command` (for example
// "index=3", or "press" for a plain press).
void sendControlEvent(vrix_client_callback& script, const char* panel, const char* control,
                      const char* command);
// Sends a router report; the record carries `text` inline, as the layout fixes.
void sendRouterReport(vrix_client_callback& script, int32_t device, int32_t index, int32_t value,
                      const char* text);
// Sends a timer tick of timer `id`.
void sendTimer(vrix_client_callback& script, int32_t id);

// The answer to a host query: null, or the text of the buffer and the buffer's address before
// it was handed back.
struct query_answer {
    bool null = true;
    std::string text;
    const void* buffer = nullptr;
};
// Sends a host query (`text` may be null) and hands a non-null answer back with CB_RELEASE.
query_answer sendHostQuery(vrix_client_callback& script, const char* text);

}  // namespace vrix_test
