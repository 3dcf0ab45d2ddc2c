/*
 * Accepts every incoming call, retries calls a busy callee defers and leaves pending messages
 * undispatched. RegisterFilter swaps this filter in through the platform and RevokeFilter swaps
 * the saved one back, so the two calls pair up; shared_from_this requires shared_ptr ownership.
 */
#include "cad/message_filter.h"

namespace trivane::cad {

std::uint32_t TMessageFilter::HandleInComingCall(std::uint32_t, std::uintptr_t, std::uint32_t,
                                                 const void*) {
  return kServerCallIsHandled;
}

std::uint32_t TMessageFilter::RetryRejectedCall(std::uintptr_t, std::uint32_t tickCount,
                                                std::uint32_t rejectType) {
  // A retry-later rejection at tickCount 29000 waits another 1000 ms; at 30000 it is cancelled.
  if (rejectType != kServerCallRetryLater || tickCount >= kRetryLaterLimitMs)
    return kCancelRejectedCall;
  return kRetryLaterDelayMs;
}

std::uint32_t TMessageFilter::MessagePending(std::uintptr_t, std::uint32_t, std::uint32_t) {
  return kPendingMsgWaitNoProcess;
}

void TMessageFilter::RegisterFilter() {
  if (registered_)
    return;
  FOldFilter = platform_->RegisterMessageFilter(shared_from_this());
  registered_ = true;
}

void TMessageFilter::RevokeFilter() {
  if (!registered_)
    return;
  platform_->RegisterMessageFilter(FOldFilter);
  FOldFilter.reset();
  registered_ = false;
}

}  // namespace trivane::cad
