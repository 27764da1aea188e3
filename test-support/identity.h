// Running a test's child as another user without creating an account: the numeric ids of
// "nobody", taken after fork with setgroups, setgid and setuid.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace test_support {

struct Identity {
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;  // supplementary groups
};

inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

// The user a test of an unprivileged run runs as: nobody when the tests run as root (as in
// CI), where root's rights would hide the fault; otherwise the test's own user, as is.
inline std::optional<Identity> UnprivilegedIdentity() {
  if (::geteuid() != 0) return std::nullopt;
  return Identity{kNobodyUid, kNobodyGid, {}};
}

// In a child after fork, before it does anything else: only async-signal-safe calls. False
// when an id could not be taken.
inline bool BecomeIdentity(const Identity& identity) {
  return ::setgroups(identity.groups.size(), identity.groups.data()) == 0 &&
         ::setgid(identity.gid) == 0 && ::setuid(identity.uid) == 0;
}

}  // namespace test_support
