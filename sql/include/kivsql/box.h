// Box: the owning, copyable pointer through which the tree holds recursive children.
#pragma once

#include <utility>

namespace kivsql {

// An owning pointer with value semantics: copying a Box copies the pointee,
// comparing two Boxes compares the pointees. It is how the syntax tree holds
// a child of a recursive type. A Box may be empty; the tree uses an empty Box
// for an absent optional child and says so where the field is declared.
//
// T may be incomplete where a Box<T> member is declared; it must be complete
// wherever a Box<T> is created, copied, compared or destroyed (include
// "kivsql/ast.h" to have every node type complete).
template <class T>
class Box {
 public:
  Box() = default;
  Box(T&& value) : ptr_(new T(std::move(value))) {}  // NOLINT: implicit by design
  Box(const T& value) : ptr_(new T(value)) {}        // NOLINT: implicit by design
  Box(const Box& other) : ptr_(other.ptr_ ? new T(*other.ptr_) : nullptr) {}
  // A pointee built in place from `args`: no temporary to move from, which
  // counts for the large nodes a parser fills in after allocating them.
  template <class... Args>
  static Box make(Args&&... args) {
    Box box;
    box.ptr_ = new T(std::forward<Args>(args)...);
    return box;
  }
  // A pointee that is what `produce()` returns: the returned value is built
  // in the allocation itself, with no temporary to move from.
  template <class F>
  static Box from_result(F&& produce) {
    Box box;
    box.ptr_ = new T(std::forward<F>(produce)());
    return box;
  }
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) *this = Box(other);
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    // Take the new pointee first: `other` may live inside the old one.
    T* incoming = std::exchange(other.ptr_, nullptr);
    delete std::exchange(ptr_, incoming);
    return *this;
  }
  // Inline, with the test in front: most optional children are absent, and
  // a node's destructor runs one of these per optional child.
  [[gnu::always_inline]] ~Box() {
    if (ptr_ != nullptr) delete ptr_;
  }

  explicit operator bool() const { return ptr_ != nullptr; }
  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }
  T* get() { return ptr_; }
  const T* get() const { return ptr_; }

  // Empties the Box and hands back the pointee by value.
  T take() {
    T value = std::move(*ptr_);
    delete std::exchange(ptr_, nullptr);
    return value;
  }

  friend bool operator==(const Box& a, const Box& b) {
    if (!a.ptr_ || !b.ptr_) return a.ptr_ == b.ptr_;
    return *a.ptr_ == *b.ptr_;
  }

 private:
  T* ptr_ = nullptr;
};

}  // namespace kivsql
