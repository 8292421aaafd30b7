// How the host shows texts that come from outside (command texts, replies, file contents) in
// its messages: in single quotes, with control characters and bytes above 126 written as \xNN,
// and cut short after a limit, so that a hostile text cannot garble the trace or the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vrix_host {

// `text` in single quotes, escaped as above, cut at `limit` characters with "..." after it.
std::string in_quotes(std::string_view text, std::size_t limit = 160);

// The same without the quotes.
std::string escaped(std::string_view text, std::size_t limit = 160);
// Appends escaped(text, limit) to `out`.
void append_escaped(std::string& out, std::string_view text, std::size_t limit = 160);

// A pointer value as "0x..." for messages about buffers.
std::string address_text(const void* pointer);

}  // namespace vrix_host
