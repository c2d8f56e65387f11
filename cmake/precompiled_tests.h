// The tests' common headers: the program's, GoogleTest's and the temporary folders', parsed once for
// every test program.
#pragma once

#include "precompiled.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
