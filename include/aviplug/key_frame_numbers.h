// The ascending sample numbers of a table's key frames.
//
// Most streams are either all key frames (uncompressed or intra-only video,
// and sound) or open with a run of them; the leading run 0, 1, ... n-1 is
// held as its length alone, and only the numbers after it are listed. A
// table of key frames only costs nothing here.
//
// Reads like a sorted std::vector<uint32_t> (size, indexing, random-access
// iterators for bisection); it depends on nothing else of the library.
#ifndef AVIPLUG_KEY_FRAME_NUMBERS_H
#define AVIPLUG_KEY_FRAME_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

class KeyFrameNumbers {
 public:
  using value_type = uint32_t;
  using size_type = size_t;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = uint32_t;

    const_iterator() = default;
    const_iterator(const KeyFrameNumbers* list, size_t at) : list_(list), at_(static_cast<std::ptrdiff_t>(at)) {}
    uint32_t operator*() const { return (*list_)[static_cast<size_t>(at_)]; }
    uint32_t operator[](std::ptrdiff_t n) const { return (*list_)[static_cast<size_t>(at_ + n)]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++at_; return old; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --at_; return old; }
    const_iterator& operator+=(std::ptrdiff_t n) { at_ += n; return *this; }
    const_iterator& operator-=(std::ptrdiff_t n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator i, std::ptrdiff_t n) { return i += n; }
    friend const_iterator operator+(std::ptrdiff_t n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, std::ptrdiff_t n) { return i -= n; }
    friend std::ptrdiff_t operator-(const_iterator a, const_iterator b) { return a.at_ - b.at_; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.at_ != b.at_; }
    friend bool operator<(const_iterator a, const_iterator b) { return a.at_ < b.at_; }
    friend bool operator>(const_iterator a, const_iterator b) { return a.at_ > b.at_; }
    friend bool operator<=(const_iterator a, const_iterator b) { return a.at_ <= b.at_; }
    friend bool operator>=(const_iterator a, const_iterator b) { return a.at_ >= b.at_; }

   private:
    const KeyFrameNumbers* list_ = nullptr;
    std::ptrdiff_t at_ = 0;
  };
  using iterator = const_iterator;

  // Appends a key frame; numbers come in ascending order, so once one is
  // listed no later one can continue the run.
  void Append(uint32_t sample) {
    if (sample == run_) {
      ++run_;
    } else {
      listed_.push_back(sample);
    }
  }

  size_t size() const { return run_ + listed_.size(); }
  bool empty() const { return size() == 0; }
  uint32_t operator[](size_t i) const { return i < run_ ? static_cast<uint32_t>(i) : listed_[i - run_]; }
  uint32_t front() const { return (*this)[0]; }
  uint32_t back() const { return (*this)[size() - 1]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Every sample of n a key frame.
  void SetAll(size_t n) {
    run_ = n;
    listed_.clear();
    listed_.shrink_to_fit();
  }
  void clear() {
    run_ = 0;
    listed_.clear();
  }
  // Room for n more numbers after the leading run.
  void reserve(size_t n) { listed_.reserve(listed_.size() + n); }
  void shrink_to_fit() { listed_.shrink_to_fit(); }
  // Bytes held for the listed numbers (the run costs none).
  size_t HeldBytes() const { return listed_.capacity() * sizeof(uint32_t); }

  friend bool operator==(const KeyFrameNumbers& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < b.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  friend bool operator==(const std::vector<uint32_t>& b, const KeyFrameNumbers& a) { return a == b; }
  friend bool operator!=(const KeyFrameNumbers& a, const std::vector<uint32_t>& b) { return !(a == b); }

 private:
  size_t run_ = 0;  // samples 0 .. run_ - 1 are all key frames
  std::vector<uint32_t> listed_;  // the key frames after the run
};

#endif
