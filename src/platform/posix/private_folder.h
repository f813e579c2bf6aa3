// The private folder a pending output is made in, beside the output's name (why a folder:
// pending_output.cpp), its whole life in one object. Its methods are the steps of that
// life, taken in this order:
//
//   1. make: made with mkdirat under a name no one can guess ahead
//      (".NAME.ideacrypt-XXXXXX.tmp", hidden, and a leftover says where it came from),
//      opened, checked through its descriptor to be the folder just made, locked, and armed
//      for removal on interrupt, with the interrupts held throughout;
//   2. createFile: the pending file created in it, armed for removal too;
//   3. moveFileToNewName or moveFileOver: the file renamed out of it to the output's name,
//      after which only the empty folder is left to remove;
//   4. remove: the file if it is still in it, then the folder while its name still holds
//      it, and the removal on interrupt disarmed.
//
// The destructor takes step 4 for a folder that is still there. Every step goes through
// the descriptors held - the output's folder (a copy of the one the place's walk judged)
// and the private folder's own - never through a name looked up again. The lock lasts as
// long as the private folder is held open, so that a later job at the same name tells a
// folder a killed job left (removeIfLeftover) from a running job's.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/file_identity.h"
#include "platform/system_handle.h"

namespace platform::posix {

class PrivateFolder {
  public:
    enum class Stage {
        none,       // nothing of ours on the disk: not made yet, not made, or removed
        made,       // made, checked, locked and armed; empty
        holdsFile,  // the pending file is in it
        emptied,    // the pending file has been moved out to the output's name
    };

    PrivateFolder() = default;
    ~PrivateFolder();  // remove()
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    Stage stage() const { return stage_; }

    // Step 1: the private folder for the output `outputEntry` of the folder open as
    // `outputFolder`, made under a fresh name until one is free. Returns 0, or the system's
    // error number (and nothing of ours is left). A folder found at the name once it was
    // made - one another user with write access to the output's folder put there, or one
    // of the user's they exchanged ours with - is refused and left alone, as is ours,
    // wherever they moved it: a further attempt would only leave another empty folder.
    int make(int outputFolder, const std::string& outputEntry);

    // Step 2: the pending file, new, made with `mode` (which the umask or the output
    // folder's default access list then narrows, as for any new file), and open for
    // writing; nothing open, with `error` set, when it cannot be made.
    SystemHandle createFile(mode_t mode, int& error);

    // Step 3, to a name that held nothing when the output was found: the file is moved
    // there without replacing anything that appeared meanwhile (EEXIST then). Returns 0,
    // or the system's error number.
    int moveFileToNewName(const std::string& name);

    // Step 3, over the file the name holds (the caller has checked that it is the one
    // found). Returns 0, or the system's error number.
    int moveFileOver(const std::string& name);

    // Step 4: what is left of ours goes - the pending file if it is still in the folder,
    // then the folder, provided its name still holds it (another user with write access to
    // the output's folder may have moved it and put something of theirs there, which stays)
    // - and nothing is removed on interrupt any more.
    void remove();

    // The name of the private folders of the output `outputEntry`: `name` is one, whatever
    // its letters.
    static bool isNameFor(std::string_view name, const std::string& outputEntry);

    // Removes the private folder `name` of `folder`, of the output `outputEntry`, when a
    // killed job left it: a folder of the user's, mode 0700, locked by no running job,
    // holding the pending file and nothing else. A folder with no pending file yet may be
    // a job's that has just made it and is about to lock it: it stays. True when removed.
    static bool removeIfLeftover(int folder, const std::string& name,
                                 const std::string& outputEntry);

  private:
    enum class Attempt { made, nameTaken, failed };
    Attempt makeUnder(const std::string& entry, int& error);
    void removeFolderIfStillAtItsName() const;

    Stage stage_ = Stage::none;
    SystemHandle outputFolder_;  // the output's folder, which holds the private folder
    SystemHandle folder_;        // the private folder, locked while open
    std::string entry_;          // its name in the output's folder
    FileIdentity identity_;      // and its identity
    std::string fileEntry_;      // the pending file's name in it
};

}  // namespace platform::posix
