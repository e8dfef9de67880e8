// A course search takes no memory from the heap: every buffer is made once
// with the navigator. Counted through the replaceable global operator new of
// this test program.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "nav_fixture.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* Counted(std::size_t n) {
  ++gAllocations;
  return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace navtest {
namespace {

TEST(Allocation, CourseSearchesAllocateNothing) {
  NavFixture f;
  f.SetSectorCount(5000);
  // A long chain with side branches: courses of up to 255 hops through
  // four-digit sectors, the longest course texts there are.
  for (int s = 1000; s < 4999; ++s)
    f.warps->Set(
        s, {static_cast<std::int16_t>(s + 1), static_cast<std::int16_t>(1 + s % 997), 0, static_cast<std::int16_t>(s)});
  f.nav.FindCourse(1000, 1001);  // the first search after a change builds the reverse index
  const long before = gAllocations.load();
  {
    std::string probe(100, 'x');  // the counter does see allocations
    ASSERT_GT(gAllocations.load(), before);
  }
  const long start = gAllocations.load();
  for (int i = 0; i < 200; ++i) {
    f.nav.SetMaxHops(1 + i % 255);
    f.nav.FindCourse(1000 + i, 1255 + i);
    f.nav.FindCourse(1255 + i, 1000 + i);
    f.nav.FindCourse(1000 + i, 1000 + i);
  }
  f.nav.SetMaxHops(255);
  f.nav.FindCourse(4000, 4255);
  EXPECT_TRUE(f.nav.CourseFound());
  EXPECT_GT(f.nav.CourseText().size(), 1000u);
  EXPECT_EQ(gAllocations.load() - start, 0);
}

}  // namespace
}  // namespace navtest
