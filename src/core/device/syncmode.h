#pragma once
// Whether the active channels run synchronised, decided from their sync roles and triggers as
// the channels are set up.
#include <vector>

namespace core {

// One master triggered from outside and at least one slave on the synchronisation input run in
// sync mode; otherwise no channel waits on that input. Type-5 devices get the stored detector
// mode; with fewer than two channels the integration-time edits stand for the one.
void DecideSyncMode(const std::vector<int> &active);

} // namespace core
