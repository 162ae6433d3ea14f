// The memory room of the process and the nodes it holds: the limits a child process is
// given are the bounds it reads, and the capacity is a share of the memory up to a cap.
#include "baselib/runtime/memory_room.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

TEST(MemoryRoom, NodeCapacityIsTheShareOfMemoryTheNodesFillUpToTheCap) {
  struct row {
    int64_t reachable;
    double per_node, share;
    int64_t cap, expected;
  };
  const row rows[] = {
      {1000000, 1000, 0.5, 40000000, 500},                     // half the memory in nodes
      {-1, 1000, 0.5, 40000000, 40000000},                     // nothing bounds the memory
      {0, 1000, 0.5, 40000000, 0},                             // no memory: no nodes
      {int64_t{1} << 50, 1000, 0.5, 40000000, 40000000},       // more memory than the cap holds
      {1000000, 0, 0.5, 40000000, 40000000},                   // no measure of a node yet
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.reachable);
    EXPECT_EQ(node_capacity(r.reachable, r.per_node, r.share, r.cap), r.expected);
  }
}

// In a child process (the limits would bind the test program too): a data limit just
// above what the process holds is the bound, with the difference as room.
TEST(MemoryRoom, ADataLimitIsTheRoomItLeaves) {
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int64_t held = process_data_bytes();
    if (held <= 0) _exit(2);
    const int64_t margin = 8 << 20;
    rlimit r{};
    getrlimit(RLIMIT_DATA, &r);
    r.rlim_cur = static_cast<rlim_t>(held + margin);
    if (setrlimit(RLIMIT_DATA, &r) != 0) _exit(3);
    const memory_room room = free_memory_room();
    if (std::strcmp(room.bound, "the data-size limit") != 0) _exit(4);
    // The reading itself may take a page or two.
    if (room.bytes > margin || room.bytes < margin / 2) _exit(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2 no data size, 3 no limit, 4 another bound, 5 another room";
}
