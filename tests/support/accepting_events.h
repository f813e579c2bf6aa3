// The events of a job whose every question is answered yes and which is never stopped: for
// the tests that judge what a job leaves behind rather than what it asks.
#pragma once

#include <cstdint>

#include "jobs/file_job.h"

namespace test_support {

class AcceptingEvents final : public jobs::JobEvents {
  public:
    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile&) override { return true; }
    bool progress(std::uint64_t, std::uint64_t) override { return true; }
};

}  // namespace test_support
