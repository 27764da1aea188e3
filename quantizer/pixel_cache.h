// A map from a 32-bit pixel value to a small value, for the colour matching's memory of its
// answers. The top bits of the key's channels pick one of 131072 segments, the low bits are the
// key within it, so similar colours - which the mapping passes look up one after the other -
// share a small segment instead of scattering over one table sized for the whole image. Each
// segment grows alone with the values met in it: the memory follows the distinct values, and a
// growth holds an old and a new copy of one segment only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quantizer {

// Value must be comparable; a value-initialised Value marks a free slot and is never stored.
template <typename Value>
class PixelCache {
 public:
  // The value stored for key, or nullptr.
  const Value* Find(std::uint32_t key) const {
    if (segments_.empty()) return nullptr;
    const Segment& segment = segments_[SegmentOf(key)];
    if (segment.count == 0) return nullptr;
    const std::uint16_t low = LowPart(key);
    for (std::size_t i = Home(low, segment.capacity);; i = Next(i, segment.capacity)) {
      const Slot& slot = segment.slots[i];
      if (slot.value == Value{}) return nullptr;
      if (slot.low == low) return &slot.value;
    }
  }

  // Stores value for key, replacing the value stored before.
  void Store(std::uint32_t key, const Value& value) {
    Update(key, [&value](Value& stored) { stored = value; });
  }

  // Calls change on the value stored for key, or on a value-initialised one that is stored for
  // key from then on: one probe for a read, change and write. change must not leave the value
  // value-initialised.
  template <typename Change>
  void Update(std::uint32_t key, Change change) {
    if (segments_.empty()) segments_.resize(kSegmentCount);
    Segment& segment = segments_[SegmentOf(key)];
    if (segment.capacity == 0) Grow(segment);
    const std::uint16_t low = LowPart(key);
    Slot* slot = &Probe(segment, low);
    if (slot->value == Value{}) {
      if (4 * (segment.count + 1) > 3 * segment.capacity) {
        Grow(segment);
        slot = &Probe(segment, low);
      }
      slot->low = low;
      ++segment.count;
      ++size_;
    }
    change(slot->value);
  }

  // Calls visit(key, value) for every stored key, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (std::size_t high = 0; high < segments_.size(); ++high) {
      const Segment& segment = segments_[high];
      for (std::size_t i = 0; i < segment.capacity; ++i) {
        const Slot& slot = segment.slots[i];
        if (slot.value == Value{}) continue;
        visit(KeyOf(high, slot.low), slot.value);
      }
    }
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Forgets every key and gives the memory back.
  void clear() {
    std::vector<Segment>().swap(segments_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kSegmentCount = std::size_t{1} << 17;
  static constexpr std::uint32_t kFirstCapacity = 4;

  struct Slot {
    std::uint16_t low;
    Value value;
  };
  struct Segment {
    Segment() = default;
    Segment(const Segment& other)
        : slots(other.capacity == 0 ? nullptr : std::make_unique<Slot[]>(other.capacity)),
          capacity(other.capacity),
          count(other.count) {
      std::copy_n(other.slots.get(), capacity, slots.get());
    }
    Segment(Segment&&) noexcept = default;
    Segment& operator=(Segment other) noexcept {
      slots.swap(other.slots);
      std::swap(capacity, other.capacity);
      std::swap(count, other.count);
      return *this;
    }

    std::unique_ptr<Slot[]> slots;
    std::uint32_t capacity = 0;
    std::uint32_t count = 0;
  };

  // A key's segment holds its alpha's top 2 bits and the top 5 bits of red, green and blue; its
  // low part the remaining 6 + 3 * 3 bits. Alpha is split coarser because most images have a few
  // alpha values only.
  static std::size_t SegmentOf(std::uint32_t key) {
    return (key >> 30) << 15 | (key >> 19 & 31u) << 10 | (key >> 11 & 31u) << 5 | (key >> 3 & 31u);
  }
  static std::uint16_t LowPart(std::uint32_t key) {
    return static_cast<std::uint16_t>((key >> 24 & 63u) << 9 | (key >> 16 & 7u) << 6 |
                                      (key >> 8 & 7u) << 3 | (key & 7u));
  }
  static std::uint32_t KeyOf(std::size_t segment, std::uint16_t low) {
    const auto high = static_cast<std::uint32_t>(segment);
    return (high >> 15) << 30 | (low >> 9u) << 24 | (high >> 10 & 31u) << 19 |
           (low >> 6 & 7u) << 16 | (high >> 5 & 31u) << 11 | (low >> 3 & 7u) << 8 |
           (high & 31u) << 3 | (low & 7u);
  }

  // Within a segment the keys scatter: a multiplicative hash, whose high bits map onto the slot
  // range without a division.
  static std::size_t Home(std::uint16_t low, std::uint32_t capacity) {
    const std::uint32_t hash = low * 0x9E3779B1u;
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * capacity) >> 32);
  }
  static std::size_t Next(std::size_t i, std::uint32_t capacity) {
    return i + 1 == capacity ? 0 : i + 1;
  }

  // The slot that holds low, or else the free slot where it belongs. The segment has slots, and
  // at least one of them is free.
  static Slot& Probe(Segment& segment, std::uint16_t low) {
    for (std::size_t i = Home(low, segment.capacity);; i = Next(i, segment.capacity)) {
      Slot& slot = segment.slots[i];
      if (slot.value == Value{} || slot.low == low) return slot;
    }
  }

  // Half as many slots again, so a segment stays between half and three quarters full.
  static void Grow(Segment& segment) {
    const std::uint32_t capacity =
        segment.capacity == 0 ? kFirstCapacity : segment.capacity + segment.capacity / 2;
    std::unique_ptr<Slot[]> old = std::make_unique<Slot[]>(capacity);
    old.swap(segment.slots);
    const std::uint32_t oldCapacity = segment.capacity;
    segment.capacity = capacity;
    for (std::uint32_t j = 0; j < oldCapacity; ++j) {
      const Slot& slot = old[j];
      if (slot.value == Value{}) continue;
      std::size_t i = Home(slot.low, capacity);
      while (!(segment.slots[i].value == Value{})) i = Next(i, capacity);
      segment.slots[i] = slot;
    }
  }

  // Empty until the first store.
  std::vector<Segment> segments_;
  std::size_t size_ = 0;
};

}  // namespace quantizer
