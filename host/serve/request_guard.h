// Which requests the server takes: only those addressed to itself, so that a page of another
// site (or a name that resolves to this machine, a rebinding attack) cannot drive the panel.
//
// The Host header must name this server: "localhost" or an IP address, with the server's
// port. A request with an Origin header (a browser sends one with every cross-site request,
// and with every POST) must come from this server's own origin: "http://" and that Host.
#pragma once

#include <optional>
#include <string>

namespace vrix_host::serve {

// Why a request with `host` (the Host header) is refused by a server on `port`; none when it
// is taken.
std::optional<std::string> host_refusal(const std::string& host, int port);

// Why a request with `origin` (the Origin header, when there is one) and `host` is refused.
std::optional<std::string> origin_refusal(const std::string& origin, const std::string& host);

}  // namespace vrix_host::serve
