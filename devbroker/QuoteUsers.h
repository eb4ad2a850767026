#pragma once

// Who is logged in on which quote connection, as the quote session service
// recorded it: the broker sides of per-user commands answer only logged-in
// connections and push to a user's other connections.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace devbroker {

// The user of a logged-in quote connection; nullopt when it is not logged in.
std::optional<uint64_t> quoteUserOf(const QuoteSessionService& session, uint64_t connection);
// The open, logged-in quote connections of a user, oldest first.
std::vector<std::shared_ptr<FrameConnection>> quoteConnectionsOf(const DevBrokerServer& server,
                                                                 const QuoteSessionService& session, uint64_t userID);

}  // namespace devbroker
