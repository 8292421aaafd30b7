/*
 * Decides from the Host and Origin headers whether a request is refused, giving the reason as
 * text, or nothing when it passes. origin_refusal compares Origin only with the Host that the same
 * request carries, so its answer counts only for a Host that host_refusal has accepted.
 */
#include "serve/request_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "model/message_text.h"

namespace vrix_host::serve {

namespace {

std::string lower(std::string text) {
    // Taken as unsigned char because tolower is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool is_ip_address(const std::string& name) {
    // Room for an IPv6 address, the longer of the two forms.
    unsigned char buffer[16];
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
        return inet_pton(AF_INET6, name.substr(1, name.size() - 2).c_str(), buffer) == 1;
    }
    return inet_pton(AF_INET, name.c_str(), buffer) == 1;
}

}  // namespace

std::optional<std::string> host_refusal(const std::string& host, int port) {
    if (host.empty()) return "the request has no Host header";
    // The name, and the port after the last ':' that follows any "[...]" of an IPv6 address.
    const std::size_t bracket = host.rfind(']');
    const std::size_t colon = host.rfind(':');
    std::string name = host;
    // A Host without a port means HTTP's default, so a bare "localhost" passes only when the
    // server listens on 80.
    int given = 80;
    if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
        name = host.substr(0, colon);
        const std::string digits = host.substr(colon + 1);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), given);
        // The digits must parse to their end: "localhost:", "localhost:80x" and a number too large
        // for int are all refused here.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
            return "the Host header " + in_quotes(host) + " has no valid port";
        }
    }
    name = lower(name);
    if (name != "localhost" && !is_ip_address(name)) {
        return "the Host header " + in_quotes(host) +
               " does not name this server (localhost or an IP address, with port " + std::to_string(port) + ")";
    }
    if (given != port) {
        return "the Host header " + in_quotes(host) + " names port " + std::to_string(given) + ", not this server's " +
               std::to_string(port);
    }
    return std::nullopt;
}

std::optional<std::string> origin_refusal(const std::string& origin, const std::string& host) {
    // Scheme, name and port must all match, so an https origin or the literal "null" is refused.
    if (lower(origin) == "http://" + lower(host)) return std::nullopt;
    return "the request comes from " + in_quotes(origin) + ", a page that is not this server's (http://" +
           escaped(host) + "); only this server's own page may operate the panel";
}

}  // namespace vrix_host::serve
