/*
 * Checks that an event calls its handlers in the order added, and that a handler can be removed
 * between two raises or from inside its own call.
 */
#include "core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

struct Args {
  int value;
};

TEST(Event, HandlersRunInTheOrderAddedUntilRemoved) {
  Event<Args> event;
  std::vector<std::string> calls;
  const auto first = event.Add([&](const void*, const Args& args) {
    calls.push_back("first " + std::to_string(args.value));
  });
  event.Add([&](const void*, const Args& args) {
    calls.push_back("second " + std::to_string(args.value));
  });
  EXPECT_TRUE(event.HasHandlers());

  event.Raise(nullptr, Args{1});
  event.Remove(first);
  event.Raise(nullptr, Args{2});

  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
}

TEST(Event, AHandlerMayRemoveItselfWhileRaised) {
  Event<Args> event;
  int calls = 0;
  // Declared ahead of Add because the lambda captures it by reference: the handler reads it only
  // when raised, after Add's result has been assigned.
  Event<Args>::Token token = 0;
  token = event.Add([&](const void*, const Args&) {
    ++calls;
    event.Remove(token);
  });
  event.Raise(nullptr, Args{0});
  event.Raise(nullptr, Args{0});
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(event.HasHandlers());
}

}  // namespace
}  // namespace core
