#pragma once

#include <string>

namespace testsupport {

// Moves the calling process into a network namespace of its own, holding only
// a loopback interface that is up, so a test can send to a multicast group
// without a single datagram reaching a real network. Children started
// afterwards (simulators) share it. Works as root, or for another user where
// the kernel allows user namespaces; otherwise returns false with the reason.
// Call it first in a test, while the process has no other threads.
bool enterPrivateNetwork(std::string* why);

} // namespace testsupport
