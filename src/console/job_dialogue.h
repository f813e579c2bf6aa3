// The job dialogue: the two names, the key, "continue?", and then the job itself with
// everything it shows and asks on the way (the round keys, the overwrite question, the
// progress line) and the one line that says how it ended.
#pragma once

#include "cipher/idea.h"
#include "console/file_work.h"
#include "jobs/file_job.h"
#include "terminal/console.h"

namespace console {

// Asks for the two names, shows the key and runs the job only on a lowercase "y".
void runJobDialogue(terminal::Console& console, const idea::Key& key, jobs::Direction direction,
                    const FileWork& work);

// Runs one job as the dialogue does after "y": its listing, its question where one is due,
// and its report.
void runJobWithReport(terminal::Console& console, const jobs::FileJob& job,
                      jobs::Direction direction, const FileWork& work = {});

// The round-key listing shown before a job writes anything.
void showSubkeys(terminal::Console& console, const idea::SubkeyTable& table);

}  // namespace console
