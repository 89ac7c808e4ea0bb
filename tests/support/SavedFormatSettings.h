#pragma once
// A fixture that restores the process-wide format settings a test changes.

#include <gtest/gtest.h>

#include "Script/framework/FormatSettings.h"

namespace testing_support {

class SavedFormatSettings : public ::testing::Test {
protected:
    void SetUp() override { saved_ = fw::FormatSettings(); }
    void TearDown() override { fw::FormatSettings() = saved_; }

private:
    fw::TFormatSettings saved_;
};

}  // namespace testing_support
