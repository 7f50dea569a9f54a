#include "platform/scoped_socket.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace hv::sockets {
namespace {

class ScopedSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartSocketLibrary().ok()); }
  void TearDown() override { StopSocketLibrary(); }

  // A bound datagram socket: asking for its local end tells whether it is
  // still open.
  static SocketHandle OpenBound(ScopedSocket& owner) {
    EXPECT_TRUE(OpenDatagramSocket(*owner.receive()).ok());
    EXPECT_TRUE(BindAnyAddress(owner.get()).ok());
    return owner.get();
  }
  static bool StillOpen(SocketHandle handle) {
    Ipv4Address address;
    int port = 0;
    return LocalEndpoint(handle, address, port).ok();
  }
};

TEST_F(ScopedSocketTest, ClosesTheSocketWhenItLetsGo) {
  struct Case {
    const char* Why;
    std::function<void(ScopedSocket&)> LetGo;
  };
  const Case cases[] = {
      {"reset", [](ScopedSocket& owner) { owner.reset(); }},
      {"an empty owner moved in", [](ScopedSocket& owner) { owner = ScopedSocket(); }},
      {"moved to an owner that goes",
       [](ScopedSocket& owner) { ScopedSocket other(std::move(owner)); }},
  };
  for (const Case& c : cases) {
    ScopedSocket owner;
    const SocketHandle handle = OpenBound(owner);
    ASSERT_TRUE(StillOpen(handle)) << c.Why;
    c.LetGo(owner);
    EXPECT_FALSE(owner) << c.Why;
    EXPECT_FALSE(StillOpen(handle)) << c.Why;
  }
}

TEST_F(ScopedSocketTest, GoingOutOfScopeClosesTheSocket) {
  SocketHandle handle = kInvalidSocket;
  {
    ScopedSocket owner;
    handle = OpenBound(owner);
  }
  EXPECT_FALSE(StillOpen(handle));
}

TEST_F(ScopedSocketTest, ReleaseHandsTheSocketOverOpen) {
  ScopedSocket owner;
  const SocketHandle handle = OpenBound(owner);
  EXPECT_EQ(owner.release(), handle);
  EXPECT_FALSE(owner);
  EXPECT_TRUE(StillOpen(handle));
  ScopedSocket(handle).reset();
  EXPECT_FALSE(StillOpen(handle));
}

}  // namespace
}  // namespace hv::sockets
