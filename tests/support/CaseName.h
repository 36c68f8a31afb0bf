#pragma once
// Names parameterised cases after their `name` field, so a failure says which row of the table broke.

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace uitest {

struct CaseName {
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    }
};

} // namespace uitest
