// For the test program linked with failing_fsetxattr.cpp, whose fsetxattr stands in front of
// the system's: setting a file's access list (system.posix_acl_access) can be made to fail,
// as on a file system out of room or one that refuses the list. Every other call, and every
// call while no failure is asked for, is the system's own.
#pragma once

namespace test_support {

// From now on, setting an access list fails with `error`; 0 lets it through again.
void failSettingAccessLists(int error);

}  // namespace test_support
