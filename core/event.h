// A process-wide list of handlers that an operation calls while it works. Handlers get the
// sender (always absent here) and the event data, in the order they were added.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace core {

template <typename Args>
class Event {
 public:
  using Handler = std::function<void(const void* sender, const Args& args)>;
  // Names one added handler, so that it can be removed again.
  using Token = std::uint64_t;

  Token Add(Handler handler) {
    handlers_.push_back({nextToken_, std::move(handler)});
    return nextToken_++;
  }

  void Remove(Token token) {
    std::erase_if(handlers_, [token](const Entry& entry) { return entry.token == token; });
  }

  // Callers ask first, so that no event data is made when nothing listens.
  bool HasHandlers() const { return !handlers_.empty(); }

  void Raise(const void* sender, const Args& args) const {
    // A handler may add or remove handlers; this raise calls those present at its start.
    const std::vector<Entry> present = handlers_;
    for (const Entry& entry : present) entry.handler(sender, args);
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };

  std::vector<Entry> handlers_;
  Token nextToken_ = 0;
};

}  // namespace core
