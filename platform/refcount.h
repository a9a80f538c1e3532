// CRefCount: an atomic reference count that destroys its object when the
// last reference goes. A new object holds one reference.
#ifndef NSCLIENT_PLATFORM_REFCOUNT_H
#define NSCLIENT_PLATFORM_REFCOUNT_H

#include <atomic>

class CRefCount {
 public:
  CRefCount() = default;
  CRefCount(const CRefCount&) = delete;
  CRefCount& operator=(const CRefCount&) = delete;

  virtual int addRef() { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Returns the count left; the object is deleted when it reaches zero.
  // Releasing an object whose count is already zero does nothing.
  virtual int release() {
    int current = m_count.load(std::memory_order_relaxed);
    do {
      if (current <= 0) return 0;
    } while (!m_count.compare_exchange_weak(current, current - 1, std::memory_order_acq_rel));
    if (current == 1) delete this;
    return current - 1;
  }
  int getCount() const { return m_count.load(std::memory_order_acquire); }

 protected:
  virtual ~CRefCount() = default;

 private:
  std::atomic<int> m_count{1};
};

#endif
