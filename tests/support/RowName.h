// Names the rows of a table of cases after their Name field, for INSTANTIATE_TEST_SUITE_P.
#pragma once

#include <string>

#include <gtest/gtest.h>

// INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, testing::ValuesIn(SomeCases), TRowName());
struct TRowName
{
    template <class TCase>
    std::string operator()(const testing::TestParamInfo<TCase> &Info) const
    {
        return std::string(Info.param.Name);
    }
};
