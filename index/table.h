#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace zentrel {

// A growable table of fixed-width rows, for the index's tables of millions of rows, with the part of
// std::vector's interface that the index uses. It differs where a vector would touch the memory twice:
//
// - ResizeForOverwrite adds rows without zeroing them, for a caller that fills them at once (the loader
//   reads them straight from the file);
// - growing moves the rows with realloc, which for a large table remaps its pages instead of copying them,
//   so a table that grows while a file delivers it holds one copy, not two.
//
// Rows must be trivially copyable: they are moved as bytes.
template <typename Row>
class Table {
  static_assert(std::is_trivially_copyable_v<Row>, "rows are moved as bytes");

 public:
  using value_type = Row;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = Row&;
  using const_reference = const Row&;
  using pointer = Row*;
  using const_pointer = const Row*;
  using iterator = Row*;
  using const_iterator = const Row*;

  Table() = default;
  Table(std::initializer_list<Row> rows) { assign(rows.begin(), rows.end()); }
  Table(const Table& other) { assign(other.begin(), other.end()); }
  Table(Table&& other) noexcept
      : rows_(std::exchange(other.rows_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Table& operator=(const Table& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  Table& operator=(Table&& other) noexcept {
    if (this != &other) {
      std::free(rows_);
      rows_ = std::exchange(other.rows_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~Table() { std::free(rows_); }

  size_type size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_type capacity() const { return capacity_; }
  static constexpr size_type max_size() { return std::numeric_limits<std::ptrdiff_t>::max() / sizeof(Row); }

  Row* data() { return rows_; }
  const Row* data() const { return rows_; }
  Row& operator[](size_type row) { return rows_[row]; }
  const Row& operator[](size_type row) const { return rows_[row]; }
  Row& back() { return rows_[size_ - 1]; }
  const Row& back() const { return rows_[size_ - 1]; }

  iterator begin() { return rows_; }
  iterator end() { return rows_ + size_; }
  const_iterator begin() const { return rows_; }
  const_iterator end() const { return rows_ + size_; }

  // Makes room for `rows` rows in all, exactly that many when it grows.
  void reserve(size_type rows) {
    if (rows > capacity_) Reallocate(rows);
  }

  // New rows are value-initialised (zero), as a vector's are.
  void resize(size_type rows) { resize(rows, Row{}); }
  void resize(size_type rows, const Row& value) {
    const size_type old = size_;
    ResizeForOverwrite(rows);
    std::fill(rows_ + std::min(old, rows), rows_ + rows, value);
  }

  // New rows hold whatever the memory held: the caller fills every one of them before it reads them.
  void ResizeForOverwrite(size_type rows) {
    if (rows > capacity_) Reallocate(std::max(rows, Grown()));
    size_ = rows;
  }

  void clear() { size_ = 0; }

  void assign(size_type rows, const Row& value) {
    clear();
    resize(rows, value);
  }
  template <std::input_iterator Iterator>
  void assign(Iterator first, Iterator last) {
    clear();
    for (; first != last; ++first) push_back(*first);
  }

  void push_back(const Row& row) {
    if (size_ == capacity_) {
      const Row copy = row;  // `row` may be one of the rows about to move
      Reallocate(Grown());
      rows_[size_++] = copy;
      return;
    }
    rows_[size_++] = row;
  }
  void pop_back() { --size_; }

  friend bool operator==(const Table& a, const Table& b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

 private:
  size_type Grown() const { return std::max<size_type>(2 * capacity_, size_ + 1); }

  void Reallocate(size_type rows) {
    if (rows > max_size()) throw std::bad_alloc();
    if (rows == 0) {
      std::free(rows_);
      rows_ = nullptr;
      capacity_ = 0;
      return;
    }
    void* moved = std::realloc(rows_, rows * sizeof(Row));
    if (moved == nullptr) throw std::bad_alloc();
    rows_ = static_cast<Row*>(moved);
    capacity_ = rows;
  }

  Row* rows_ = nullptr;
  size_type size_ = 0;
  size_type capacity_ = 0;
};

}  // namespace zentrel
