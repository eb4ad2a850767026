/*
 * Combines the session service's list of live connections with its login history to tell which
 * user a quote connection belongs to, then filters the quote port's open connections by that
 * answer.
 */
#include "devbroker/QuoteUsers.h"

#include <algorithm>

namespace devbroker {

std::optional<uint64_t> quoteUserOf(const QuoteSessionService& session, uint64_t connection) {
  const auto live = session.loggedInConnections();
  if (std::find(live.begin(), live.end(), connection) == live.end()) return std::nullopt;
  const auto logins = session.logins();
  // Searched newest first, so after several logins on one connection the last accepted one names
  // the user.
  for (auto it = logins.rbegin(); it != logins.rend(); ++it)
    if (it->connection == connection && it->accepted) return it->userID;
  return std::nullopt;
}

std::vector<std::shared_ptr<FrameConnection>> quoteConnectionsOf(const DevBrokerServer& server,
                                                                 const QuoteSessionService& session, uint64_t userID) {
  std::vector<std::shared_ptr<FrameConnection>> out;
  for (const auto& c : server.connections(PortKind::kQuote)) {
    if (!c->isOpen()) continue;
    if (const auto user = quoteUserOf(session, c->id()); user && *user == userID) out.push_back(c);
  }
  return out;
}

}  // namespace devbroker
