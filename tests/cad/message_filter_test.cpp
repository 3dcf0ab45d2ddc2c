/*
 * Tests TMessageFilter's answers to rejected calls, incoming calls and pending messages on the
 * simulated platform. It also checks that RegisterFilter keeps the filter it replaces in
 * FOldFilter and that RevokeFilter puts that one back. A busy server is retried after 1000 ms
 * until 30000 ms have passed. Every other reject type is cancelled at once.
 */
#include "cad/message_filter.h"

#include <gtest/gtest.h>

#include <memory>

#include "cad/sim/sim_platform.h"

namespace trivane::cad {
namespace {

// 29999 ms is the last retry and 30000 the first cancel; 0xFFFFFFF0 near the top of the range is
// still cancelled.
TEST(MessageFilterTest, Answers) {
  cad::sim::SimPlatform os;
  TMessageFilter filter(os);
  struct Case {
    std::uint32_t rejectType;
    std::uint32_t waited;  // ms since the call was made
    std::uint32_t retry;
  } cases[] = {
      // Busy: the same call again after a second, for half a minute; then it is cancelled, so
      // that a CAD that never stops being busy cannot hold the tool window.
      {kServerCallRetryLater, 0, 1000},
      {kServerCallRetryLater, 5000, 1000},
      {kServerCallRetryLater, 29999, 1000},
      {kServerCallRetryLater, 30000, kCancelRejectedCall},
      {kServerCallRetryLater, 3600000, kCancelRejectedCall},
      {kServerCallRetryLater, 0xFFFFFFF0u, kCancelRejectedCall},
      {kServerCallRejected, 0, kCancelRejectedCall},
      {kServerCallIsHandled, 0, kCancelRejectedCall},
      {7, 5000, kCancelRejectedCall},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter.RetryRejectedCall(0x1234, c.waited, c.rejectType), c.retry)
        << c.rejectType << " after " << c.waited << " ms";
  // As a signed value the cancel answer is -1, with every bit set.
  EXPECT_EQ(static_cast<std::int32_t>(kCancelRejectedCall), -1);
  // Every incoming call type is answered 0 whatever its arguments.
  for (std::uint32_t callType : {1u, 2u, 3u, 4u})
    EXPECT_EQ(filter.HandleInComingCall(callType, 0x1234, 0, nullptr), 0u);
  for (std::uint32_t pendingType : {1u, 2u})
    EXPECT_EQ(filter.MessagePending(0x1234, 100, pendingType), 1u);  // PENDINGMSG_WAITNOPROCESS
}

// A filter some other component registered before ours.
class OtherFilter final : public MessageFilter {
 public:
  // Returns answers unlike TMessageFilter's, so a test would notice if this filter answered
  // instead of ours.
  std::uint32_t HandleInComingCall(std::uint32_t, std::uintptr_t, std::uint32_t,
                                   const void*) override {
    return 1;
  }
  std::uint32_t RetryRejectedCall(std::uintptr_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t MessagePending(std::uintptr_t, std::uint32_t, std::uint32_t) override { return 2; }
};

// Runs once with an earlier filter and once with none, where previous is null.
TEST(MessageFilterTest, RevokePutsBackThePreviousFilterOrNone) {
  for (const bool hadOne : {true, false}) {
    cad::sim::SimPlatform os;
    const MessageFilterRef previous = hadOne ? std::make_shared<OtherFilter>() : nullptr;
    os.RegisterMessageFilter(previous);
    auto filter = std::make_shared<TMessageFilter>(os);

    filter->RegisterFilter();
    EXPECT_EQ(os.messageFilter(), filter);
    // The replaced filter, or null, is held until revoke.
    EXPECT_EQ(filter->FOldFilter, previous);

    filter->RevokeFilter();
    EXPECT_EQ(os.messageFilter(), previous);
    EXPECT_EQ(filter->FOldFilter, nullptr) << "revoked: the old filter is no longer held";
  }
}

// A second RegisterFilter must not record the filter itself as the old one, or revoke would leave
// it installed.
TEST(MessageFilterTest, RegisteringTwiceDoesNotLoseThePreviousFilter) {
  cad::sim::SimPlatform os;
  const auto previous = std::make_shared<OtherFilter>();
  os.RegisterMessageFilter(previous);
  auto filter = std::make_shared<TMessageFilter>(os);
  filter->RegisterFilter();
  filter->RegisterFilter();
  EXPECT_EQ(filter->FOldFilter, previous);
  filter->RevokeFilter();
  EXPECT_EQ(os.messageFilter(), previous);
  // Revoking again finds nothing held and leaves the platform's filter as it is.
  filter->RevokeFilter();  // not registered: nothing happens
  EXPECT_EQ(os.messageFilter(), previous);
}

}  // namespace
}  // namespace trivane::cad
