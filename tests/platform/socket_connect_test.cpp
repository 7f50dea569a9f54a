#include <gtest/gtest.h>

#include "platform/scoped_socket.h"

namespace hv::sockets {
namespace {

class SocketConnect : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartSocketLibrary().ok()); }
  void TearDown() override { StopSocketLibrary(); }
};

TEST_F(SocketConnect, ARefusedConnectionWithinALimitIsRefusedNotTimedOut) {
  // A port bound but not listening: the connection is refused at once.
  ScopedSocket bound;
  ASSERT_TRUE(OpenStreamSocket(*bound.receive()).ok());
  ASSERT_TRUE(BindAnyAddress(bound.get()).ok());
  Ipv4Address address;
  int port = 0;
  ASSERT_TRUE(LocalEndpoint(bound.get(), address, port).ok());

  ScopedSocket client;
  ASSERT_TRUE(OpenStreamSocket(*client.receive()).ok());
  const SocketStatus status = ConnectSocketWithin(client.get(), {{127, 0, 0, 1}}, port, 60000);
  EXPECT_EQ(status.error, 10061) << "WSAECONNREFUSED";
}

}  // namespace
}  // namespace hv::sockets
