#pragma once

// Parameterised cases shown by name: gtest names each case by its index and prints a case it has no
// printer for as its bytes ("88-byte object <...>"), so a failure would not say which case failed.
// A case type gets a printer in its own namespace, where gtest looks for it:
//
//     void PrintTo(const NewRowCase& c, std::ostream* out) { test::printCase(c, out); }
//
// and its suite the names: INSTANTIATE_TEST_SUITE_P(Lists, Suite, ValuesIn(cases), test::ByCaseName()).

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace costrel::test {

// The case's own name: its `name`, its list's name, or its `what`.
template <typename Case> std::string caseName(const Case& c)
{
    if constexpr (requires { c.name; })
        return std::string(c.name);
    else if constexpr (requires { c.list.name; })
        return std::string(c.list.name);
    else
        return std::string(c.what);
}

template <typename Case> void printCase(const Case& c, std::ostream* out)
{
    *out << caseName(c);
}

// Names each case of a suite by its name, with what a test name cannot hold turned into '_'.
struct ByCaseName {
    template <typename Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        std::string name = caseName(info.param);
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace costrel::test
