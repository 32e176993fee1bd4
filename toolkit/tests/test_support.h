#pragma once

#include <gtest/gtest.h>

#include "toolkit/host.h"

// Every test that touches the engine starts from a clean host.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override { toolkit::Host::instance().reset(); }
  void TearDown() override { toolkit::Host::instance().reset(); }
  toolkit::Host& host() { return toolkit::Host::instance(); }
};
