// A map from a 32-bit pixel value to a small value, for the colour matching's caches: one flat
// array of key-value slots with linear probing, sized once for the run so that it never grows
// while the passes look up millions of pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quantizer {

template <typename Value>
class PixelCache {
 public:
  // Makes room for count distinct keys without growing; the slots are allocated here, once.
  void Reserve(std::size_t count) {
    const std::size_t wanted = count + count / 6 + kMinSlots;
    if (wanted > slots_.size()) Rehash(wanted);
  }

  // The value stored for key, or nullptr.
  const Value* Find(std::uint32_t key) const {
    if (key == kFreeKey) return hasFreeKey_ ? &freeKeyValue_ : nullptr;
    if (slots_.empty()) return nullptr;
    for (std::size_t i = Home(key);; i = Next(i)) {
      const Slot& slot = slots_[i];
      if (slot.key == key) return &slot.value;
      if (slot.key == kFreeKey) return nullptr;
    }
  }

  // The value stored for key, made value-initialised when new; isNew tells which.
  Value& TryEmplace(std::uint32_t key, bool& isNew) {
    if (key == kFreeKey) {
      isNew = !hasFreeKey_;
      if (isNew) {
        hasFreeKey_ = true;
        freeKeyValue_ = Value{};
        ++size_;
      }
      return freeKeyValue_;
    }
    if ((size_ + 1) * 8 > slots_.size() * 7) Rehash(2 * slots_.size() + kMinSlots);
    for (std::size_t i = Home(key);; i = Next(i)) {
      Slot& slot = slots_[i];
      if (slot.key == key) {
        isNew = false;
        return slot.value;
      }
      if (slot.key == kFreeKey) {
        isNew = true;
        slot.key = key;
        slot.value = Value{};
        ++size_;
        return slot.value;
      }
    }
  }

  Value& operator[](std::uint32_t key) {
    bool isNew = false;
    return TryEmplace(key, isNew);
  }

  std::size_t count(std::uint32_t key) const { return Find(key) != nullptr ? 1 : 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Forgets every key and gives the slots back.
  void clear() {
    std::vector<Slot>().swap(slots_);
    hasFreeKey_ = false;
    size_ = 0;
  }

 private:
  // A slot holding this key is free; the key itself, when stored, lives beside the slots.
  static constexpr std::uint32_t kFreeKey = 0x00FEFEFEu;
  static constexpr std::size_t kMinSlots = 16;

  struct Slot {
    std::uint32_t key = kFreeKey;
    Value value{};
  };

  // Neighbouring pixel values scatter over the whole array: a multiplicative hash, whose high
  // bits map onto the slot range without a division.
  std::size_t Home(std::uint32_t key) const {
    const std::uint32_t hash = key * 0x9E3779B1u;
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_.size()) >> 32);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

  void Rehash(std::size_t slotCount) {
    std::vector<Slot> old(slotCount);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.key == kFreeKey) continue;
      std::size_t i = Home(slot.key);
      while (slots_[i].key != kFreeKey) i = Next(i);
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  bool hasFreeKey_ = false;
  Value freeKeyValue_{};
  std::size_t size_ = 0;
};

}  // namespace quantizer
